#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine {

// Room a caller leaves behind its output for CopyMatchFast's word stores.
constexpr size_t kMatchCopyOverrun = 32;

// Copies a match at distance 1 up to `end`: its one byte repeated, 16 bytes per step. May
// store up to 15 bytes past `end`.
inline void CopyDistanceOne(uint8_t* to, uint8_t* end) {
  const uint64_t v = to[-1] * 0x0101010101010101ull;
  do {
    std::memcpy(to, &v, 8);
    std::memcpy(to + 8, &v, 8);
    to += 16;
  } while (to < end);
}

// Copies a match at distance 2..7 up to `end` in word stores: each store settles `distance`
// bytes until the pattern spans a whole period of at least 8 bytes (the smallest multiple of
// the distance that is 8 or more); from then on words repeat it. May store up to 7 bytes past
// `end`.
inline void CopyShortDistance(uint8_t* to, size_t distance, uint8_t* end) {
  static constexpr uint8_t kPeriod[8] = {0, 8, 8, 9, 8, 10, 12, 14};
  auto copyWord = [](uint8_t* dst, const uint8_t* src) {
    uint64_t v;
    std::memcpy(&v, src, 8);
    std::memcpy(dst, &v, 8);
  };
  const size_t period = kPeriod[distance];
  const uint8_t* from = to - distance;
  uint8_t* const settled = to + period;
  do {
    copyWord(to, from);
    to += distance;
    from += distance;
  } while (to < settled);
  from = to - period;
  while (to < end) {
    copyWord(to, from);
    to += 8;
    from += 8;
  }
}

// Copies an LZ77 match inside a linear output buffer: `length` bytes from `distance` bytes back
// (distance >= 1, all of it inside the buffer). Overlapping matches repeat their pattern, as the
// byte-by-byte definition says. Works in whole 8-byte words and may write up to
// kMatchCopyOverrun - 1 bytes past the match's end; those bytes are garbage the next output
// overwrites.
inline void CopyMatchFast(uint8_t* to, size_t distance, size_t length) {
  auto load = [](const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  auto store = [](uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); };
  const uint8_t* from = to - distance;
  uint8_t* const end = to + length;
  if (distance >= 8) {
    // Each word's source lies wholly before its destination.
    do {
      store(to, load(from));
      store(to + 8, load(from + 8));
      to += 16;
      from += 16;
    } while (to < end);
  } else if (distance == 1) {
    CopyDistanceOne(to, end);
  } else {
    CopyShortDistance(to, distance, end);
  }
}

}  // namespace engine
