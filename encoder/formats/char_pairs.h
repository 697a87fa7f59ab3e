#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Table-driven encoding of 6-bit alphabets (Base64, UU): the two characters of every 12-bit
// value, so a group of three bytes becomes four characters in two look-ups.
namespace encoder::routine {

struct CharPairs {
  char pair[4096][2];
};

// alphabet: 64 characters.
constexpr CharPairs MakeCharPairs(const char* alphabet) {
  CharPairs t{};
  for (unsigned v = 0; v < 4096; ++v) {
    t.pair[v][0] = alphabet[v >> 6];
    t.pair[v][1] = alphabet[v & 63];
  }
  return t;
}

// Encodes the whole groups of three among n bytes; returns the end of the written characters.
// Leftover bytes (n % 3) are the caller's, since the alphabets pad them differently.
inline char* EncodeGroups(const CharPairs& pairs, const unsigned char* b, size_t n, char* p) {
  for (size_t i = 0; i + 3 <= n; i += 3) {
    uint32_t v = (uint32_t{b[i]} << 16) | (uint32_t{b[i + 1]} << 8) | b[i + 2];
    std::memcpy(p, pairs.pair[v >> 12], 2);
    std::memcpy(p + 2, pairs.pair[v & 4095], 2);
    p += 4;
  }
  return p;
}

}  // namespace encoder::routine
