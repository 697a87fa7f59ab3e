/*
 * Implements PKWARE traditional encryption as a keystream from three keys that are updated with
 * each plaintext byte in both directions. The 12-byte header is run through the keys first, and
 * its last byte checks the password.
 */
#include "engine/codec/zip_crypt.h"

#include <random>

#include "engine/crc.h"

namespace engine {

void ZipKeys::Init(std::string_view password) {
  key0 = 0x12345678u;
  key1 = 0x23456789u;
  key2 = 0x34567890u;
  for (char c : password) Update(static_cast<uint8_t>(c));
}

void ZipKeys::Update(uint8_t v) {
  key0 = UpdateCrc32(v, key0);
  key1 = (key1 + (key0 & 0xFF)) * 134775813u + 1;
  key2 = UpdateCrc32(static_cast<uint8_t>(key1 >> 24), key2);
}

uint8_t ZipKeys::DecryptByte() const {
  // The keystream byte depends only on key2's low 16 bits, and it repeats until Update is called.
  uint32_t t = (key2 & 0xFFFF) | 2;
  return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

uint8_t ZipKeys::EncryptByte(uint8_t v) {
  // The key byte is taken before Update, and Update gets the plaintext, the same order
  // DecryptBuffer uses.
  uint8_t t = DecryptByte();
  Update(v);
  return v ^ t;
}

void ZipKeys::DecryptBuffer(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t plain = p[i] ^ DecryptByte();
    Update(plain);
    p[i] = plain;
  }
}

void ZipKeys::EncryptBuffer(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = EncryptByte(p[i]);
}

bool CheckZipCryptHeader(const uint8_t* header, size_t n, uint16_t flags, std::string_view password,
                         uint16_t dosTime, uint32_t crc32, ZipKeys& keys) {
  if (password.empty() || n == 0) return false;
  keys.Init(password);
  uint8_t last = 0;
  for (size_t i = 0; i < n; ++i) {
    last = header[i] ^ keys.DecryptByte();
    keys.Update(last);
  }
  uint8_t expected = (flags & 0x08) ? static_cast<uint8_t>(dosTime >> 8) : static_cast<uint8_t>(crc32 >> 24);
  return last == expected;
}

std::array<uint8_t, 12> MakeZipCryptHeader(std::string_view password, uint32_t crc32, ZipKeys& keys) {
  std::array<uint8_t, 12> h{};
  std::random_device rd;  // the system's random source, not a seeded generator
  for (int i = 0; i < 10; ++i) h[i] = static_cast<uint8_t>(rd());
  // The last byte is the CRC's top byte, which CheckZipCryptHeader expects when flags bit 3 is
  // clear.
  h[10] = static_cast<uint8_t>(crc32 >> 16);
  h[11] = static_cast<uint8_t>(crc32 >> 24);
  keys.Init(password);
  keys.EncryptBuffer(h.data(), h.size());
  return h;
}

}  // namespace engine
