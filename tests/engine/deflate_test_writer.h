#pragma once
// Test-only writer of hand-made Deflate bit streams, for the cases no encoder produces
// (invalid codes, odd code sets). Its valid output is checked against zlib in inflate_test.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::test {

// Canonical codes for the given lengths (RFC 1951, 3.2.2), first bit on top.
inline std::vector<unsigned> CanonicalCodes(const std::vector<uint8_t>& lengths) {
  unsigned perLength[17] = {}, next[17] = {};
  for (uint8_t l : lengths) ++perLength[l];
  perLength[0] = 0;
  unsigned code = 0;
  for (unsigned l = 1; l <= 16; ++l) {
    next[l] = code;
    code = (code + perLength[l]) << 1;
  }
  std::vector<unsigned> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s]) codes[s] = next[lengths[s]]++;
  return codes;
}

class BitWriter {
 public:
  // Plain value, least significant bit first.
  void Put(uint32_t value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i) Bit((value >> i) & 1);
  }
  // Huffman code, first (top) bit first.
  void Code(uint32_t code, unsigned len) {
    for (unsigned i = len; i-- > 0;) Bit((code >> i) & 1);
  }
  void AlignToByte() {
    while (fill_) Bit(0);
  }
  void Byte(uint8_t b) { Put(b, 8); }
  std::vector<uint8_t> Finish() {
    AlignToByte();
    return bytes;
  }
  std::vector<uint8_t> bytes;

 private:
  void Bit(unsigned b) {
    if (!fill_) bytes.push_back(0);
    bytes.back() |= static_cast<uint8_t>(b << fill_);
    fill_ = (fill_ + 1) & 7;
  }
  unsigned fill_ = 0;
};

// Fixed-code symbols (RFC 1951, 3.2.6).
inline void FixedLiteral(BitWriter& w, unsigned sym) {
  if (sym < 144) w.Code(0x30 + sym, 8);
  else if (sym < 256) w.Code(0x190 + sym - 144, 9);
  else if (sym < 280) w.Code(sym - 256, 7);
  else w.Code(0xC0 + sym - 280, 8);
}
inline void FixedDistance(BitWriter& w, unsigned code) { w.Code(code, 5); }

// A dynamic block's code set and the code-length symbols that send it.
struct DynamicCodes {
  std::vector<uint8_t> lit, dist;
  std::vector<unsigned> litCodes, distCodes;

  // Header of a dynamic block (after the 3 block bits). `runs` are the code-length symbols as
  // (symbol, extra-bit value); empty means every length sent as itself. `clLengths` is the
  // code-length code; empty means a complete one over all 19 symbols.
  void WriteHeader(BitWriter& w, std::vector<std::pair<unsigned, unsigned>> runs = {},
                   std::vector<uint8_t> clLengths = {}) {
    static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    if (clLengths.empty()) {
      clLengths.assign(19, 5);
      for (unsigned s = 0; s < 13; ++s) clLengths[s] = 4;  // 13/16 + 6/32 = 1
    }
    if (runs.empty()) {
      for (uint8_t l : lit) runs.push_back({l, 0});
      for (uint8_t l : dist) runs.push_back({l, 0});
    }
    w.Put(static_cast<uint32_t>(lit.size() - 257), 5);
    w.Put(static_cast<uint32_t>(dist.size() - 1), 5);
    w.Put(19 - 4, 4);
    for (unsigned i = 0; i < 19; ++i) w.Put(clLengths[order[i]], 3);
    const auto clCodes = CanonicalCodes(clLengths);
    for (auto [sym, extra] : runs) {
      w.Code(clCodes[sym], clLengths[sym]);
      if (sym == 16) w.Put(extra, 2);
      if (sym == 17) w.Put(extra, 3);
      if (sym == 18) w.Put(extra, 7);
    }
    litCodes = CanonicalCodes(lit);
    distCodes = CanonicalCodes(dist);
  }
  void Lit(BitWriter& w, unsigned sym) const { w.Code(litCodes[sym], lit[sym]); }
  void Dist(BitWriter& w, unsigned code) const { w.Code(distCodes[code], dist[code]); }
};

}  // namespace engine::test
