#include "engine/codec/lh5_encoder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/codec/huffman_code.h"
#include "engine/codec/lazy_parse.h"
#include "engine/codec/lz_match_finder.h"
#include "engine/codec/lzh_format.h"
#include "engine/codec/msb_bit_writer.h"

namespace engine {

namespace {

constexpr uint32_t kLh5Window = 8192;
constexpr unsigned kLiteralLengthCodes = 256 + kLzhMaxMatch - kLzhMinMatch + 1;  // 510
constexpr unsigned kPositionCodes = 14;   // 0, then bit lengths 1..13
constexpr unsigned kMaxCodeLength = 16;
constexpr size_t kBlockTokens = 32 * 1024;

// Search effort: candidates per position, the length that ends a search, the length beyond which
// the next position is not tried (lazy evaluation) and the length from which a shorter search
// is enough.
constexpr uint32_t kLh5Chain = 48;
constexpr uint32_t kNice = 128;
constexpr uint32_t kLazyLimit = 64;
constexpr uint32_t kGoodLength = 16;

unsigned BitLength(uint32_t v) { return v ? 32 - static_cast<unsigned>(__builtin_clz(v)) : 0; }

class BlockCoder {
 public:
  explicit BlockCoder(EntryOutput& out) : bits_(out) {
    symbols_.reserve(kBlockTokens);
    positions_.reserve(kBlockTokens);
  }

  void Literal(uint8_t b) {
    symbols_.push_back(b);
    positions_.push_back(0);
    ++freqC_[b];
    if (symbols_.size() == kBlockTokens) FlushBlock();
  }

  void Match(uint32_t length, uint32_t distance) {
    uint16_t sym = static_cast<uint16_t>(256 + length - kLzhMinMatch);
    uint16_t pos = static_cast<uint16_t>(distance - 1);
    symbols_.push_back(sym);
    positions_.push_back(pos);
    ++freqC_[sym];
    ++freqP_[BitLength(pos)];
    if (symbols_.size() == kBlockTokens) FlushBlock();
  }

  void Finish() {
    // Some decoders look a whole table width ahead before taking a code and fail when the stream
    // ends inside that window; others refuse bytes left over at the end. So when the last read
    // would be such a code (a literal, or a match without position bits), the last token goes
    // into a block of its own, where it is the only symbol and takes no bits at all.
    if (symbols_.size() > 1) {
      const uint16_t sym = symbols_.back(), pos = positions_.back();
      if (sym < 256 || BitLength(pos) <= 1) {
        symbols_.pop_back();
        positions_.pop_back();
        --freqC_[sym];
        if (sym >= 256) --freqP_[BitLength(pos)];
        FlushBlock();
        symbols_.push_back(sym);
        positions_.push_back(pos);
        ++freqC_[sym];
        if (sym >= 256) ++freqP_[BitLength(pos)];
      }
    }
    if (!symbols_.empty()) FlushBlock();
    bits_.Finish();
  }

 private:
  void FlushBlock() {
    bits_.Put(static_cast<uint32_t>(symbols_.size()), 16);

    std::array<uint8_t, kLiteralLengthCodes> lenC{};
    std::array<uint16_t, kLiteralLengthCodes> codeC{};
    unsigned usedC = 0, onlyC = 0;
    for (unsigned s = 0; s < kLiteralLengthCodes; ++s)
      if (freqC_[s]) ++usedC, onlyC = s;
    if (usedC >= 2) {
      BuildCodeLengths(freqC_.data(), kLiteralLengthCodes, kMaxCodeLength, lenC.data());
      AssignCanonicalCodes(lenC.data(), kLiteralLengthCodes, codeC.data());
      WriteLiteralLengthTable(lenC);
    } else {
      // One symbol: no code-length table, the symbol itself, and codes of no bits.
      bits_.Put(0, 5);
      bits_.Put(0, 5);
      bits_.Put(0, 9);
      bits_.Put(onlyC, 9);
    }

    std::array<uint8_t, kPositionCodes> lenP{};
    std::array<uint16_t, kPositionCodes> codeP{};
    WriteSmallTable(freqP_.data(), kPositionCodes, 4, false, lenP.data(), codeP.data());

    for (size_t i = 0; i < symbols_.size(); ++i) {
      unsigned s = symbols_[i];
      bits_.Put(codeC[s], lenC[s]);
      if (s >= 256) {
        uint32_t p = positions_[i];
        unsigned c = BitLength(p);
        bits_.Put(codeP[c], lenP[c]);
        if (c > 1) bits_.Put(p, c - 1);
      }
    }
    symbols_.clear();
    positions_.clear();
    freqC_.fill(0);
    freqP_.fill(0);
  }

  // The literal/length code lengths, run-length coded with the code-length code, which is sent
  // first.
  void WriteLiteralLengthTable(const std::array<uint8_t, kLiteralLengthCodes>& len) {
    unsigned n = kLiteralLengthCodes;
    while (n > 0 && len[n - 1] == 0) --n;
    // Runs as (code, extra bits, extra width) triples; counted first to build the code.
    struct Item { uint8_t code; uint16_t extra; uint8_t width; };
    std::vector<Item> items;
    std::array<uint32_t, kLzhLengthCodes> freqT{};
    auto add = [&](uint8_t code, uint16_t extra, uint8_t width) {
      items.push_back({code, extra, width});
      ++freqT[code];
    };
    for (unsigned i = 0; i < n;) {
      if (len[i]) {
        add(static_cast<uint8_t>(len[i] + 2), 0, 0);
        ++i;
        continue;
      }
      unsigned run = 0;
      while (i + run < n && len[i + run] == 0) ++run;
      i += run;
      if (run <= 2) {
        for (unsigned k = 0; k < run; ++k) add(0, 0, 0);
      } else if (run <= 18) {
        add(1, static_cast<uint16_t>(run - 3), 4);
      } else if (run == 19) {
        add(0, 0, 0);
        add(1, 15, 4);
      } else {
        add(2, static_cast<uint16_t>(run - 20), 9);
      }
    }
    std::array<uint8_t, kLzhLengthCodes> lenT{};
    std::array<uint16_t, kLzhLengthCodes> codeT{};
    WriteSmallTable(freqT.data(), kLzhLengthCodes, 5, true, lenT.data(), codeT.data());
    bits_.Put(n, 9);
    for (const Item& it : items) {
      bits_.Put(codeT[it.code], lenT[it.code]);
      if (it.width) bits_.Put(it.extra, it.width);
    }
  }

  // A table of code lengths for a small alphabet (code-length code or positions): a count of
  // `width` bits, then each length in 3 bits, 7 and over as 7 followed by (length - 7) one-bits
  // and a zero. The code-length code also sends, after its third length, how many of the next
  // three are zero. A table with one symbol (or none) is a count of 0 and that symbol.
  void WriteSmallTable(const uint32_t* freq, unsigned count, unsigned width, bool zeroRunAfterThird,
                       uint8_t* len, uint16_t* code) {
    unsigned used = 0, only = 0;
    for (unsigned s = 0; s < count; ++s)
      if (freq[s]) ++used, only = s;
    if (used < 2) {
      std::fill(len, len + count, 0);
      bits_.Put(0, width);
      bits_.Put(only, width);
      return;
    }
    BuildCodeLengths(freq, count, kMaxCodeLength, len);
    AssignCanonicalCodes(len, count, code);
    unsigned n = count;
    while (n > 0 && len[n - 1] == 0) --n;
    bits_.Put(n, width);
    for (unsigned i = 0; i < n;) {
      unsigned k = len[i++];
      if (k <= 6)
        bits_.Put(k, 3);
      else
        bits_.Put((1u << (k - 3)) - 2, k - 3);
      if (zeroRunAfterThird && i == 3) {
        unsigned zeros = 0;
        while (i < 6 && i < n && len[i] == 0) ++i, ++zeros;
        bits_.Put(zeros, 2);
      }
    }
  }

  MsbBitWriter bits_;
  std::vector<uint16_t> symbols_, positions_;
  std::array<uint32_t, kLiteralLengthCodes> freqC_{};
  std::array<uint32_t, kPositionCodes> freqP_{};
};

}  // namespace

void EncodeLh5(EntryInput& in, EntryOutput& out) {
  LzMatchFinder mf(in, kLh5Window, kLzhMaxMatch, kLzhMinMatch);
  BlockCoder coder(out);

  LazyParse(
      mf, kLzhMinMatch, {kLzhMaxMatch, kLh5Chain, kNice, kLazyLimit, kGoodLength},
      [&](uint8_t byte) { coder.Literal(byte); },
      [&](uint32_t length, uint32_t distance) { coder.Match(length, distance); });
  coder.Finish();
}

}  // namespace engine
