#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testbuild {

// One ARC/PAK entry. `data` is written as the packed data; the builder never compresses.
struct PakEntry {
  std::string name;  // 13-byte field
  std::string data;
  uint8_t method = 10;  // PAK: 10 crushed, 11 distilled; ARC: 2 stored, 8 crunched ...
  uint32_t dosDateTime = 0;
  std::optional<uint32_t> originalSize{};  // default: data size
  std::optional<uint16_t> crc{};           // default: CRC-16 of data
};

// 0x1A-marked headers of 29 bytes each followed by the data, then the end mark 1A 00.
std::string BuildPak(const std::vector<PakEntry>& entries);

}  // namespace testbuild
