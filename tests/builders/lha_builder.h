#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testbuild {

// One LHA entry at header level 0 or 1, data stored as given under the method id.
struct LhaEntry {
  std::string name;        // level 0: whole stored path; level 1: file name field
  std::string data;
  std::string method = "-lh0-";
  int level = 1;
  uint32_t dosDateTime = 0;
  uint16_t crc = 0;
  std::optional<uint32_t> originalSize;  // default: data size (right for stored entries)
  // Level-1 extended headers in order: type byte and data (the builder adds the sizes).
  std::vector<std::pair<uint8_t, std::string>> extended;
};

// Entries, then the end byte 0.
std::string BuildLha(const std::vector<LhaEntry>& entries);

}  // namespace testbuild
