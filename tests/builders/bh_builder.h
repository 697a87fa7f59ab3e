#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testbuild {

// One BH entry. `data` is written as the packed data; the builder never compresses.
struct BhEntry {
  std::string name;
  std::string data;
  uint8_t method = 0;  // 0 stored, 1 Fuse (the bytes are taken as they are)
  uint32_t dosDateTime = 0;
  uint16_t attributes = 0x20;
  uint8_t versionMadeBy = 0x14;
  uint8_t versionNeeded = 0x0A;
  bool encrypted = false;                 // adds 12 header bytes (zeros) to the packed data
  std::optional<uint32_t> originalSize;   // default: data size
  std::optional<uint32_t> crc;            // default: CRC-32 register of data, not inverted
};

// Entries one after the other, then the 32-bit trailer (bytes from the first entry to the end).
std::string BuildBh(const std::vector<BhEntry>& entries);

}  // namespace testbuild
