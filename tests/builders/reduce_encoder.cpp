/*
 * Compresses bytes in two stages. ToSymbols turns the input into a byte stream of literals and
 * 144-marked matches. Reduce then counts, for each preceding symbol, which symbols follow it, and
 * codes the stream against those follower sets. The follower tables go out first, from symbol 255
 * down to 0, and then each symbol in turn, all through one BitWriter.
 */
#include "reduce_encoder.h"

#include <algorithm>
#include <array>

#include "bit_writer.h"
#include "lz_matcher.h"

namespace testenc {
namespace {

constexpr uint8_t kMarker = 144;

// First stage: bytes to marker-escaped symbols.
std::vector<uint8_t> ToSymbols(const std::vector<uint8_t>& data, int factor, bool zeroHistory) {
  // For factor 2, mask is 63, the longest match is 63 + 255 + 3 = 321 bytes, and a distance can
  // reach 1024.
  const unsigned mask = 0xFFu >> factor;
  const size_t maxDistance = size_t{256} << factor;
  LzMatcher matcher(data, zeroHistory ? 4096 : 0);
  std::vector<uint8_t> sym;
  for (size_t pos = 0; pos < data.size();) {
    auto m = matcher.Find(pos, 3, mask + 255 + 3, maxDistance);
    unsigned len = m.length ? static_cast<unsigned>(m.length - 3) : 0;
    unsigned dHigh = m.length ? static_cast<unsigned>((m.distance - 1) >> 8) : 0;
    // V == 0 would read as an escaped 144: a 3-byte match within 256 bytes can't be sent.
    if (m.length && len == 0 && dHigh == 0) m.length = 0;
    if (!m.length) {
      sym.push_back(data[pos]);
      if (data[pos] == kMarker) sym.push_back(0);
      ++pos;
      continue;
    }
    uint8_t dLow = static_cast<uint8_t>((m.distance - 1) & 0xFF);
    sym.push_back(kMarker);
    // Example with factor 2, length 70 at distance 300: len is 67, which is not below 63. So V is
    // (1 << 6) | 63 = 127, the extra length byte is 4, and dLow is 43.
    if (len < mask) {
      sym.push_back(static_cast<uint8_t>((dHigh << (8 - factor)) | len));
    } else {
      sym.push_back(static_cast<uint8_t>((dHigh << (8 - factor)) | mask));
      sym.push_back(static_cast<uint8_t>(len - mask));
    }
    sym.push_back(dLow);
    pos += m.length;
  }
  return sym;
}

// Gives the smallest width of at least one bit that indexes n entries: n of 1 gives 1, 3 gives 2,
// and 32 gives 5.
unsigned IndexBits(size_t n) {
  unsigned b = 1;
  while ((size_t{1} << b) < n) ++b;
  return b;
}

}  // namespace

std::vector<uint8_t> Reduce(const std::vector<uint8_t>& data, int factor, const ReduceOptions& options) {
  std::vector<uint8_t> sym = ToSymbols(data, factor, options.zeroHistory);

  // Follower sets: the most frequent successors of each symbol.
  std::vector<std::array<uint32_t, 256>> freq(256);
  for (auto& f : freq) f.fill(0);
  // The first symbol counts as a successor of 0, as in the coding loop below, so both passes start
  // from the same state.
  uint8_t last = 0;
  for (uint8_t s : sym) {
    ++freq[last][s];
    last = s;
  }
  std::vector<std::vector<uint8_t>> sets(256);
  for (int i = 0; i < 256; ++i) {
    std::vector<int> order;
    for (int s = 0; s < 256; ++s)
      if (freq[i][s]) order.push_back(s);
    // On ties the lower symbol stays first, because stable_sort keeps the ascending scan order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return freq[i][a] > freq[i][b]; });
    if (order.size() > options.maxFollowers) order.resize(options.maxFollowers);
    for (int s : order) sets[i].push_back(static_cast<uint8_t>(s));
  }

  BitWriter bw;
  for (int i = 255; i >= 0; --i) {
    bw.Put(static_cast<uint32_t>(sets[i].size()), 6);
    for (uint8_t b : sets[i]) bw.Put(b, 8);
  }
  last = 0;
  for (uint8_t s : sym) {
    const auto& set = sets[last];
    if (set.empty()) {
      bw.Put(s, 8);
    } else {
      auto it = std::find(set.begin(), set.end(), s);
      if (it == set.end()) {
        bw.Put(1, 1);
        bw.Put(s, 8);
      } else {
        bw.Put(0, 1);
        bw.Put(static_cast<uint32_t>(it - set.begin()), IndexBits(set.size()));
      }
    }
    last = s;
  }
  return bw.Finish();
}

}  // namespace testenc
