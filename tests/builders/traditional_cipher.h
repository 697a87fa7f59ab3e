#pragma once
// PKWARE's traditional cipher, written for the tests on its own (the engine's is the one under
// test). Checked against zip's `-P` output in bh_extract_test.cpp.
#include <array>
#include <cstdint>
#include <string_view>

namespace testbuild {

class TraditionalCipher {
 public:
  explicit TraditionalCipher(std::string_view password) { Reset(password); }

  void Reset(std::string_view password) {
    k_ = {0x12345678u, 0x23456789u, 0x34567890u};
    for (char c : password) Mix(static_cast<uint8_t>(c));
  }
  uint8_t Encrypt(uint8_t plain) {
    const uint8_t c = plain ^ Pad();
    Mix(plain);
    return c;
  }
  uint8_t Decrypt(uint8_t cipher) {
    const uint8_t p = cipher ^ Pad();
    Mix(p);
    return p;
  }

 private:
  static uint32_t Crc(uint32_t reg, uint8_t b) {
    reg ^= b;
    for (int i = 0; i < 8; ++i) reg = (reg >> 1) ^ (0xEDB88320u & (0u - (reg & 1u)));
    return reg;
  }
  uint8_t Pad() const {
    const uint16_t t = static_cast<uint16_t>(k_[2] | 2u);
    return static_cast<uint8_t>((t * (t ^ 1u)) >> 8);
  }
  void Mix(uint8_t b) {
    k_[0] = Crc(k_[0], b);
    k_[1] = (k_[1] + (k_[0] & 0xFFu)) * 134775813u + 1u;
    k_[2] = Crc(k_[2], static_cast<uint8_t>(k_[1] >> 24));
  }
  std::array<uint32_t, 3> k_;
};

}  // namespace testbuild
