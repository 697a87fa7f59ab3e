#pragma once
#include <cstdint>
#include <vector>

namespace testenc {

struct ImplodeOptions {
  bool window8k = false;     // general-purpose flag bit 1
  bool literalTree = false;  // general-purpose flag bit 2 (three trees, minimum match 3)
  bool flatTrees = false;    // every code of a tree the same length, else lengths from frequencies
  bool zeroHistory = false;  // let matches reach into the zeroed window before the first byte
  unsigned overrunLastMatch = 0;  // make the last match this much longer than the data
};

// ZIP method 6 (implode): LZ77 with Shannon-Fano coded literals, lengths and distance high bits.
std::vector<uint8_t> Implode(const std::vector<uint8_t>& data, const ImplodeOptions& options = {});

// The general-purpose flag bits that go with the options.
inline uint16_t ImplodeFlags(const ImplodeOptions& o) {
  return static_cast<uint16_t>((o.window8k ? 2 : 0) | (o.literalTree ? 4 : 0));
}

// A Shannon-Fano tree as the format stores it: code lengths (1..16) of symbols 0..n-1.
// Encodes the lengths in the stored form (count byte, then length/repeat nibbles).
std::vector<uint8_t> PackTreeLengths(const std::vector<uint8_t>& lengths);

}  // namespace testenc
