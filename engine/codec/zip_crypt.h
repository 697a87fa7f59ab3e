#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/shared_routines.h"  // WipeSecret

namespace engine {

// PKWARE traditional encryption: three 32-bit keys.
struct ZipKeys {
  uint32_t key0 = 0, key1 = 0, key2 = 0;

  void Init(std::string_view password);  // ZipInitKeys
  void Update(uint8_t v);                // ZipUpdateKeys
  uint8_t DecryptByte() const;           // ZipDecryptByte: the next keystream byte
  uint8_t EncryptByte(uint8_t v);        // ZipEncryptByte
  void DecryptBuffer(uint8_t* p, size_t n);
  void EncryptBuffer(uint8_t* p, size_t n);
  void Wipe() { key0 = key1 = key2 = 0; }
};

// Checks the 12-byte encryption header against one password; on success the keys are ready to
// decrypt the entry's data. Bit 3 of the flags compares with the time's high byte, else the CRC's.
bool CheckZipCryptHeader(const uint8_t* header, size_t n, uint16_t flags, std::string_view password,
                         uint16_t dosTime, uint32_t crc32, ZipKeys& keys);

// Makes an encryption header with random padding from the system's random source;
// the keys are left ready to encrypt the entry's data.
std::array<uint8_t, 12> MakeZipCryptHeader(std::string_view password, uint32_t crc32, ZipKeys& keys);


}  // namespace engine
