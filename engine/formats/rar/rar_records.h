#pragma once
#include <cstddef>
#include <cstdint>

namespace engine {

// RAR 1.5 to 4: a 7-byte marker, the main header, then blocks (CRC, type, flags, size, and with
// flag 0x8000 a 32-bit size of data that follows the header). File blocks carry the entries.
// RAR 5 starts with a marker of its own and has another layout.
constexpr uint16_t kRarSignature = 0x6152;  // "Ra", the first two bytes as a little-endian word
constexpr size_t kRarMarkerSize = 7;
constexpr size_t kRarMainHeaderSize = 13;
constexpr size_t kRarFileHeaderSize = 32;
constexpr size_t kRarBlockMinimum = 7;
constexpr size_t kRarLongBlockMinimum = kRarBlockMinimum + 4;
constexpr size_t kRarCommentHeaderSize = 13;
// Entries made for unpacking version 2.9 and later come from writers that always end the
// archive with an end block.
constexpr uint8_t kRarEndBlockVersion = 29;

enum : uint8_t {
  kRarMainBlock = 0x73,
  kRarFileBlock = 0x74,
  kRarCommentBlock = 0x75,
  kRarServiceBlock = 0x7A,
  kRarEndBlock = 0x7B,
};
enum : uint16_t {
  kRarMainEncryptedHeaders = 0x0080,
  kRarFileComment = 0x0008,
  kRarFileDictionaryBits = 0x00E0,
  kRarFileLargeSizes = 0x0100,
  kRarLongBlock = 0x8000,
};

enum class RarMarker { Rar4, Rar5, Other };
// What the 7 bytes at m say the archive is.
RarMarker ClassifyRarMarker(const uint8_t* m);

// The common start of every block: at least kRarBlockMinimum bytes at b.
struct RarBlock {
  uint8_t type = 0;
  uint16_t flags = 0;
  uint16_t size = 0;  // the header's size
  bool Long() const { return flags & kRarLongBlock; }
};
RarBlock ParseRarBlock(const uint8_t* b);
// The size of the data after a long block's header: the 32-bit field at b + 7 (kRarLongBlockMinimum
// bytes at b), 0 for a block without data.
uint32_t RarBlockDataSize(const RarBlock& block, const uint8_t* b);

// A file block's fixed part (kRarFileHeaderSize bytes); sizes above 4 GB add high words that
// follow it (kRarFileLargeSizes).
struct RarFileHeader {
  RarBlock block;
  uint32_t packed = 0, unpacked = 0;  // low words
  uint32_t crc = 0;
  uint32_t dosDateTime = 0;
  uint8_t unpackVersion = 0;
  uint8_t method = 0;
  uint16_t nameLength = 0;
  uint32_t attributes = 0;

  bool LargeSizes() const { return block.flags & kRarFileLargeSizes; }
  // A folder is a file block whose dictionary bits are all set.
  bool IsFolder() const { return (block.flags & kRarFileDictionaryBits) == kRarFileDictionaryBits; }
  bool HasComment() const { return block.flags & kRarFileComment; }
  // Bytes from the block's start to the end of the name.
  size_t FixedAndNameLength() const { return kRarFileHeaderSize + (LargeSizes() ? 8 : 0) + nameLength; }
};
RarFileHeader ParseRarFileHeader(const uint8_t* h);

// An old-style comment block inside a file header (kRarCommentHeaderSize bytes at c): its text
// length when it is a stored comment, else -1.
int32_t StoredRarCommentLength(const uint8_t* c);

}  // namespace engine
