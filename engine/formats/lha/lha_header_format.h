#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/file_stream.h"

namespace engine {

// The 22-byte fixed part of an LHA entry header as the writer keeps it. Names handled here use
// "\" as the folder separator, as stored in the archive.
struct LhaHeaderRecord {
  uint8_t headerSize = 0;
  uint8_t headerSum = 0;
  std::string method = "-lh0-";  // five characters
  uint64_t packedSize = 0;       // data bytes only (extended headers are added when written)
  uint64_t originalSize = 0;
  uint16_t time = 0, date = 0;   // DOS time and date
  uint8_t attribute = 0;
  uint8_t level = 0;             // 0 or 1; bit 7: the data is scrambled with the password key
  // Level 1: the system that made the entry, kept when the entry is copied; a new entry has
  // none and gets 'M', or 'U' for a name that is not UTF-8 (read back under its own bytes).
  std::optional<uint8_t> osId;

  uint32_t DateTime() const { return uint32_t{date} << 16 | time; }
  unsigned Level() const { return level & 0x7F; }
  bool Scrambled() const { return (level & 0x80) != 0; }
};

constexpr size_t kLhaFixedHeader = 22;
constexpr unsigned kLhaMaxLevel0Name = 255 - 22;  // the size byte counts from offset 2
constexpr unsigned kLhaMaxLevel1Name = 255 - 25;

// True when the header for `name` fits: the size byte and the 16-bit folder header limit it.
bool LhaNameFits(const std::string& name, unsigned level);

// The complete header bytes for an entry (level 0 or 1 from record.level): fixed part, name
// field, CRC, and at level 1 the OS id and the attribute and folder extended headers. The
// header sum is computed; the packed size field includes the extended headers at level 1.
std::vector<uint8_t> EncodeLhaHeader(const LhaHeaderRecord& record, uint16_t crc, const std::string& name);

// Reads one header at the stream's position, leaving the stream at the entry's data and the
// record's packed size cut to the data bytes. False when the stream ends inside the fixed part,
// the name or the CRC (the end of the walk); malformed headers raise the writer's exceptions.
bool ReadLhaHeader(FileStream& in, LhaHeaderRecord& record, uint16_t& crc, std::string& name);

// TCompress multi-file archives (read only): true with the stream behind the 21-byte archive
// header when the signature matches, else false with the position unchanged.
bool IsTCompressArchive(FileStream& in);
// One TCompress file header mapped onto the LHA record (its check sum in `check`).
bool ReadTCompressHeader(FileStream& in, LhaHeaderRecord& record, uint16_t& check, std::string& name);

}  // namespace engine
