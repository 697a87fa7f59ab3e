#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/byte_source.h"

namespace engine {

// BH archive: entries one after the other, each a 37-byte local header, the name, for an
// encrypted entry the 12-byte encryption header, then the data; a 32-bit trailer (bytes from the
// first entry to the end of the file, the trailer included) closes the archive.
constexpr uint32_t kBhSignature = 0x07054842;  // "BH", 5, 7
constexpr size_t kBhHeaderSize = 37;
constexpr size_t kBhCryptHeaderSize = 12;
constexpr size_t kBhTrailerSize = 4;

constexpr uint8_t kBhFlagEncrypted = 0x01;
constexpr uint8_t kBhMethodStored = 0;
constexpr uint8_t kBhMethodFuse = 1;  // an -lh5- stream: 13 dictionary bits

// The CRC field holds the CRC-32 register after the original data: started at all ones and NOT
// inverted at the end (CrcKind::Crc32Register; Crc32Buffer from this value gives it).
constexpr uint32_t kBhCrcStart = 0xFFFFFFFF;

// One local header. Every field of the 37 bytes is kept, so a header read and written again
// comes out byte for byte as it was.
struct BhHeader {
  uint32_t signature = kBhSignature;
  uint16_t headerSize = kBhHeaderSize;  // 37 + name length
  uint8_t fixedSize = kBhHeaderSize;
  uint8_t versionMadeBy = 0;
  uint8_t versionNeeded = 0;
  uint8_t flags = 0;
  uint8_t method = kBhMethodStored;
  uint32_t dosDateTime = 0;  // time in the low word, date in the high word
  uint32_t packedSize = 0;   // the data, plus 12 when encrypted
  uint32_t originalSize = 0;
  uint32_t crc32 = kBhCrcStart;
  uint16_t attributes = 0;
  uint32_t reserved = 0;  // bytes 29 to 32
  uint16_t nameLength = 0;
  uint16_t tail = 0;  // bytes 35 and 36
  std::string name;   // nameLength bytes, no terminator

  bool Encrypted() const { return flags & kBhFlagEncrypted; }
  uint16_t DosTime() const { return static_cast<uint16_t>(dosDateTime); }
  // A header counts only when its size field agrees with its name length.
  bool IsValid() const { return headerSize == kBhHeaderSize + nameLength; }
  // Where the data starts, relative to the header.
  uint64_t DataOffset() const { return kBhHeaderSize + uint64_t{nameLength}; }
  // Where the next header starts, relative to this one. The packed size is unsigned: the walk
  // only ever moves forward.
  uint64_t NextOffset() const { return uint64_t{headerSize} + packedSize; }
  // Sets the name and the two fields that depend on its length.
  void SetName(const std::string& n);
};

// Interprets the 37 fixed bytes (the name is left empty). False when the signature is wrong.
bool ParseBhHeader(const uint8_t* raw, BhHeader& out);
// Writes the 37 fixed bytes as the fields stand.
void SerializeBhHeader(const BhHeader& h, uint8_t* raw);

enum class BhRead {
  Ok,
  NotHeader,  // no 37 bytes or no signature at the position: the entries end there
  Invalid,    // the size field disagrees with the name length: not taken as a header
  NameCut,    // the file ends inside the name
};

// Reads the header at pos and its name.
BhRead ReadBhHeader(ByteSource& src, int64_t pos, BhHeader& out);

// What stands at `pos`, where a walk found no header. Only the trailer, as the last four bytes
// and counting the bytes from the first entry at `first`, ends an archive; fewer bytes than a
// header means the file was cut, anything else is damage. A walk that stops anywhere else has
// passed over entries, so readers fail it and writers never rewrite such an archive.
enum class BhEnd { Trailer, Cut, Damaged };
BhEnd CheckBhEnd(ByteSource& src, int64_t first, int64_t pos);

}  // namespace engine
