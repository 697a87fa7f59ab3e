#pragma once
// LHA entry headers. Levels 0 and 1: a 22-byte fixed part, the name, the CRC-16 of the data and
// (level 1) the OS id and a chain of extended headers, then the packed data. Level 2 (what jlha
// and LHa for UNIX write by default): a 26-byte fixed part with a 16-bit total header size, a
// Unix time and the CRC, then the chain of extended headers that holds the name. One reader for
// the walker and the extractor.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/byte_source.h"
#include "engine/core/stored_name.h"

namespace engine {

constexpr int64_t kLhaFixedPart = 22;

struct LhaHeader {
  int64_t start = 0;        // position of the header
  unsigned headerSize = 0;  // counted from offset 2 (level 2: the total size less 2)
  std::string method;       // "-lh5-" ...
  uint32_t packedField = 0; // as stored (level 1: data plus extended headers; level 2: data)
  uint64_t packed = 0;      // the data bytes
  uint32_t original = 0;
  uint32_t dosDateTime = 0; // time in the low word, date in the high word (levels 0 and 1)
  std::optional<uint32_t> unixTime;  // level 2: seconds since 1970 in place of the DOS time
  uint8_t attribute = 0;
  std::optional<uint8_t> extendedAttribute;  // level 1: from an attribute header (0x40)
  int level = 0;
  bool scrambled = false;   // bit 7 of the level byte: data scrambled with a password key
  uint8_t osId = 0;         // levels 1 and 2: the system that made the entry ('M' MS-DOS, 'U' Unix ...)
  std::string name;         // stored bytes: folder (from a folder header, "\" separated) + name
  uint16_t crc = 0;
  int64_t dataPos = 0;      // first byte of the packed data
  int64_t next = 0;         // the next header: always after this one
  uint8_t storedSum = 0;    // byte 1: sum of the headerSize bytes from offset 2
  uint8_t computedSum = 0;  // the same sum over the bytes as read

  // The digit of "-lhN-", or 0 when the id is not of that form.
  char MethodDigit() const;
  // A folder entry ("-lhd-"): no data, the name is a folder.
  bool IsFolder() const { return method == "-lhd-"; }
  bool SumMatches() const { return storedSum == computedSum; }
  // The character set of a name that is not UTF-8: code page 437 for entries made on MS-DOS,
  // Windows or OS/2 (and level-0 headers, which name no system), Latin-1 for every other system
  // (Unix, Java, Mac, Amiga ...).
  NameCodePage NamePage() const;
};

// The same rule from a header's level and OS id (the writer's records keep both).
NameCodePage LhaNamePage(int level, uint8_t osId);

enum class LhaRead {
  Ok,
  End,          // the end byte 0, or the end of the file: the archive ends here
  BadHeader,    // sizes that do not fit (25108); `next` still names the following header
  Damaged,      // a header smaller than its own fixed part (25108): no next header is known
  Unsupported,  // header level 3 or above (another layout)
  Truncated,    // the fixed part, name, CRC or extended headers are cut short (25135)
};

// Reads the header at `pos`. On Ok and BadHeader `next` lies after `pos`: a walk that follows
// it always moves forward.
// On Truncated, `name` is set when the name and CRC were read (the extended headers were not).

LhaRead ReadLhaHeader(ByteSource& src, int64_t pos, LhaHeader& h);

// The folder of a folder extended header: 0xFF separates its parts; a separator is added at
// the end when missing.
std::string ConvertFFSeparators(std::string folder);

}  // namespace engine
