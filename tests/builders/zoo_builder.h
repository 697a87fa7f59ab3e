#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testbuild {

// One ZOO entry. `data` is written as the packed data; the builder never compresses.
struct ZooEntry {
  std::string name;      // 13-byte short name field
  std::string longName;  // type-2 long name (empty: none)
  std::string dirName;   // type-2 folder, "/" separated (empty: none)
  std::string data;
  uint8_t method = 0;    // 0 stored, 1 LZW, 2 LZH
  uint32_t dosDateTime = 0;
  std::string comment;
  bool deleted = false;
  std::optional<uint32_t> originalSize;  // default: data size
  std::optional<uint16_t> crc;           // default: CRC-16 of data (right for stored entries)
};

// Archive header (type 1, 42 bytes), then each directory entry (type 2) followed by its data,
// then the chain's end entry (next 0). An archive comment is placed after the header.
std::string BuildZoo(const std::vector<ZooEntry>& entries, const std::string& archiveComment = "");

// Offsets of the directory entries within BuildZoo's output (the end entry last).
std::vector<size_t> ZooEntryOffsets(const std::vector<ZooEntry>& entries, const std::string& archiveComment = "");

}  // namespace testbuild
