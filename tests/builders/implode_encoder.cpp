#include "implode_encoder.h"

#include <algorithm>
#include <numeric>

#include "bit_writer.h"
#include "lz_matcher.h"

namespace testenc {
namespace {

struct Token {
  bool literal;
  uint8_t byte;
  size_t length, distance;
};

// Huffman code lengths for freq (every symbol gets a code), limited to 16 bits by flattening the
// frequencies until they fit.
std::vector<uint8_t> CodeLengths(std::vector<uint64_t> freq) {
  const size_t n = freq.size();
  for (;;) {
    std::vector<uint64_t> weight(freq);
    for (auto& w : weight) w += 1;
    std::vector<int> parent(2 * n, -1);
    std::vector<size_t> live(n);
    std::iota(live.begin(), live.end(), 0);
    weight.resize(2 * n);
    size_t next = n;
    while (live.size() > 1) {
      std::sort(live.begin(), live.end(), [&](size_t a, size_t b) { return weight[a] > weight[b]; });
      size_t a = live.back();
      live.pop_back();
      size_t b = live.back();
      live.pop_back();
      weight[next] = weight[a] + weight[b];
      parent[a] = parent[b] = static_cast<int>(next);
      live.push_back(next++);
    }
    std::vector<uint8_t> len(n);
    bool fits = true;
    for (size_t s = 0; s < n; ++s) {
      unsigned d = 0;
      for (int p = parent[s]; p != -1; p = parent[p]) ++d;
      if (d > 16) fits = false;
      len[s] = static_cast<uint8_t>(d ? d : 1);
    }
    if (fits) return len;
    for (auto& f : freq) f /= 2;
  }
}

// Shannon-Fano codes, built another way than the decoder reads them: the canonical code of the
// lengths (shortest first, counting up from 0 as deflate hands them out), moved to the top of
// the 16-bit code space and read with every bit inverted. The format counts from the longest
// code at 0 instead; the two agree for every complete tree, which unzip -t and 7zz t confirm.
std::vector<uint16_t> Codes(const std::vector<uint8_t>& lengths) {
  uint32_t count[17] = {};
  uint32_t slots = 0;  // code space in use, in units of 2^-16
  for (uint8_t l : lengths) {
    ++count[l];
    slots += 1u << (16 - l);
  }
  uint32_t next[17] = {};
  for (unsigned bits = 1, code = 0; bits <= 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  const uint32_t unused = 0x10000 - slots;
  std::vector<uint16_t> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s) {
    const unsigned l = lengths[s];
    const uint32_t start = (next[l]++ << (16 - l)) + unused;
    codes[s] = static_cast<uint16_t>((0xFFFFu - start) >> (16 - l));
  }
  return codes;
}

// A code goes out most significant bit first.
void PutCode(BitWriter& bw, const std::vector<uint8_t>& lengths, const std::vector<uint16_t>& codes,
             size_t symbol) {
  bw.PutMsbFirst(codes[symbol], lengths[symbol]);
}

}  // namespace

std::vector<uint8_t> PackTreeLengths(const std::vector<uint8_t>& lengths) {
  std::vector<uint8_t> out(1);  // the count byte, set below
  for (size_t i = 0; i < lengths.size();) {
    size_t run = 1;
    while (run < 16 && i + run < lengths.size() && lengths[i + run] == lengths[i]) ++run;
    out.push_back(static_cast<uint8_t>(((run - 1) << 4) | (lengths[i] - 1)));
    i += run;
  }
  out[0] = static_cast<uint8_t>(out.size() - 2);
  return out;
}

std::vector<uint8_t> Implode(const std::vector<uint8_t>& data, const ImplodeOptions& o) {
  const size_t window = o.window8k ? 8192 : 4096;
  const unsigned lowBits = o.window8k ? 7 : 6;
  const size_t minLen = o.literalTree ? 3 : 2;
  const size_t maxLen = minLen + 63 + 255;

  LzMatcher matcher(data, o.zeroHistory ? window : 0);
  std::vector<Token> tokens;
  for (size_t pos = 0; pos < data.size();) {
    auto m = matcher.Find(pos, minLen, maxLen, window);
    if (m.length) {
      tokens.push_back({false, 0, m.length, m.distance});
      pos += m.length;
    } else {
      tokens.push_back({true, data[pos], 0, 0});
      ++pos;
    }
  }
  if (o.overrunLastMatch && !tokens.empty() && !tokens.back().literal)
    tokens.back().length = std::min(tokens.back().length + o.overrunLastMatch, maxLen);

  std::vector<uint64_t> litFreq(256, 0), lenFreq(64, 0), distFreq(64, 0);
  for (const auto& t : tokens) {
    if (t.literal) {
      ++litFreq[t.byte];
    } else {
      ++lenFreq[std::min<size_t>(t.length - minLen, 63)];
      ++distFreq[(t.distance - 1) >> lowBits];
    }
  }
  auto lengthsFor = [&](const std::vector<uint64_t>& f) {
    return o.flatTrees ? std::vector<uint8_t>(f.size(), f.size() == 256 ? 8 : 6) : CodeLengths(f);
  };
  std::vector<uint8_t> litLen = lengthsFor(litFreq), lenLen = lengthsFor(lenFreq),
                       distLen = lengthsFor(distFreq);
  auto litCode = Codes(litLen), lenCode = Codes(lenLen), distCode = Codes(distLen);

  std::vector<uint8_t> out;
  auto append = [&](const std::vector<uint8_t>& v) { out.insert(out.end(), v.begin(), v.end()); };
  if (o.literalTree) append(PackTreeLengths(litLen));
  append(PackTreeLengths(lenLen));
  append(PackTreeLengths(distLen));

  BitWriter bw;
  for (const auto& t : tokens) {
    if (t.literal) {
      bw.Put(1, 1);
      if (o.literalTree) PutCode(bw, litLen, litCode, t.byte);
      else bw.Put(t.byte, 8);
      continue;
    }
    bw.Put(0, 1);
    size_t d = t.distance - 1;
    bw.Put(static_cast<uint32_t>(d & ((1u << lowBits) - 1)), lowBits);
    PutCode(bw, distLen, distCode, d >> lowBits);
    size_t l = t.length - minLen;
    if (l >= 63) {
      PutCode(bw, lenLen, lenCode, 63);
      bw.Put(static_cast<uint32_t>(l - 63), 8);
    } else {
      PutCode(bw, lenLen, lenCode, l);
    }
  }
  append(bw.Finish());
  return out;
}

}  // namespace testenc
