#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace testenc {

// The first entry of an LHA archive (header level 0 or 1) as the tests need it: method id,
// packed stream, original size and CRC-16. A test-side reader, independent of the engine's.
struct LhaStream {
  std::string method;
  std::vector<uint8_t> packed;
  uint32_t originalSize = 0;
  uint16_t crc = 0;
  size_t methodOffset = 0;  // where the 5-byte method id sits in the archive (for relabelling)
};

inline LhaStream FirstLhaStream(const std::vector<uint8_t>& a) {
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(a.at(at) | a.at(at + 1) << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  LhaStream s;
  const size_t nameLen = a.at(21), level = a.at(20) & 0x7F;
  s.method.assign(a.begin() + 2, a.begin() + 7);
  s.methodOffset = 2;
  uint32_t packed = u32(7);
  s.originalSize = u32(11);
  s.crc = static_cast<uint16_t>(u16(22 + nameLen));
  size_t at = 24 + nameLen;
  if (level == 1) {
    size_t next = u16(at + 1);
    at += 3;
    while (next) {
      if (next < 3) throw std::runtime_error("bad extended header");
      at += next;
      packed -= static_cast<uint32_t>(next);
      next = u16(at - 2);
    }
  } else if (level != 0) {
    throw std::runtime_error("header level 0 or 1 expected");
  }
  s.packed.assign(a.begin() + static_cast<ptrdiff_t>(at), a.begin() + static_cast<ptrdiff_t>(at + packed));
  return s;
}

}  // namespace testenc
