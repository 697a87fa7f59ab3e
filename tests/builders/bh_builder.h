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
  // When set: encrypted, with a real encryption header for this password (check byte from the
  // CRC field, or from the time's high byte when flag bit 3 is set); Fuse data is encrypted
  // with keys started afresh from the password, stored data is left as it is.
  std::string password{};
  // Test of the key-stream restart: Fuse data encrypted with the keys as the encryption header
  // left them (not how BH writes it).
  bool continueKeyStream = false;
  uint8_t extraFlags = 0;                 // flag bits besides bit 0
  std::optional<uint32_t> originalSize{}; // default: data size
  std::optional<uint32_t> crc{};          // default: CRC-32 register of data, not inverted
};

// Entries one after the other, then the 32-bit trailer (bytes from the first entry to the end).
std::string BuildBh(const std::vector<BhEntry>& entries);

}  // namespace testbuild
