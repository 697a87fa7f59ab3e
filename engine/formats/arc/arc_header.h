#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// One ARC entry header: the marker 0x1A, a method byte, then (for methods other than 0) the
// 13-byte name field, packed size, DOS date, DOS time, CRC-16 and, except for method 1, the
// original size. Method 0 marks the end of the archive.
constexpr uint8_t kArcMarker = 0x1A;
constexpr size_t kArcHeaderSize = 29;     // marker and method byte included
constexpr size_t kArcOldHeaderSize = 25;  // method 1: no original-size field
constexpr size_t kArcNameField = 13;

struct ArcHeader {
  uint8_t method = 0;
  std::string name;  // the name field up to its first zero byte
  uint32_t packedSize = 0;
  uint16_t date = 0, time = 0;
  uint16_t crc = 0;
  uint32_t unpackedSize = 0;  // method 1: the packed size

  bool IsEnd() const { return method == 0; }
  // Bytes from the marker to the entry's data.
  size_t Length() const { return ArcHeaderLength(method); }
  // Date in the high half, time in the low half.
  uint32_t DosDateTime() const { return static_cast<uint32_t>(date) << 16 | time; }

  static size_t ArcHeaderLength(uint8_t method) {
    return method == 0 ? 2 : method == 1 ? kArcOldHeaderSize : kArcHeaderSize;
  }
};

// Reads the header that starts with the marker at h; avail bytes are there. False when h does
// not start with the marker or the header is cut short.
bool ParseArcHeader(const uint8_t* h, size_t avail, ArcHeader& out);

}  // namespace engine
