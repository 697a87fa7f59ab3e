#pragma once
#include <cstddef>
#include <cstdint>

namespace engine {

// HA: "HA", a 16-bit entry count, then per entry a 17-byte header (type, packed and original
// size, CRC-32, Unix time), the folder and the name (zero-terminated, folders separated by
// 0xFF), the machine-specific block (a length byte and that many bytes) and the packed data.
// No end mark.
constexpr uint16_t kHaSignature = 0x4148;  // "HA", the first two bytes as a little-endian word
constexpr int64_t kHaCountAt = 2;
constexpr int64_t kHaFirstEntryAt = 4;
// The fixed part is read from one byte before the type byte, so the fields sit at the offsets
// the other readers of this header use.
constexpr size_t kHaFixedPart = 18;
constexpr size_t kHaMaxText = 255;
constexpr uint8_t kHaFolderSeparator = 0xFF;
constexpr uint8_t kHaDirMethod = 14;

struct HaEntryHeader {
  uint8_t method = 0;   // low nibble of the type byte
  uint8_t version = 0;  // high nibble
  uint32_t packed = 0, original = 0;
  uint32_t crc = 0;
  uint32_t unixTime = 0;
  // Folder entries ("Dir") carry no data of their own.
  bool IsFolder() const { return method == kHaDirMethod; }
};
// The fixed part at h (kHaFixedPart bytes, starting one byte before the type byte).
HaEntryHeader ParseHaEntryHeader(const uint8_t* h);

}  // namespace engine
