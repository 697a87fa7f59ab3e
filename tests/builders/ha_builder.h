#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testbuild {

// One HA entry. `data` is written as the packed data; the builder never compresses.
struct HaEntry {
  std::string path;  // stored as given (HA separates folders with byte 0xFF)
  std::string name;
  std::string data;
  uint8_t method = 0;   // 0 CPY, 1 ASC, 2 HSC, 14 DIR
  uint8_t version = 2;  // high four bits of the type byte
  uint32_t unixTime = 0;
  std::string machineInfo = std::string("\x01\x20", 2);  // MS-DOS: system id 1, attribute byte
  std::optional<uint32_t> originalSize;                  // default: data size
  std::optional<uint32_t> crc;                           // default: CRC-32 of data
};

// "HA", the 16-bit entry count, then each entry's header and data.
std::string BuildHa(const std::vector<HaEntry>& entries);

}  // namespace testbuild
