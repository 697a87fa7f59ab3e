#include "tests/builders/lh1_encoder.h"

#include "engine/codec/lzhuf_tree.h"
#include "tests/builders/bit_writer.h"
#include "tests/builders/lz_matcher.h"

namespace testenc {

namespace {

// The fixed code of a position's upper six bits: value v has a code of length 3..8; the codes
// of one length are consecutive, shorter lengths first.
void PutUpperBits(MsbBitWriter& out, unsigned upper) {
  static constexpr unsigned kValuesPerLength[6] = {1, 3, 8, 12, 24, 16};
  unsigned first = 0, code = 0;  // first value of the length, its code in 8-bit slot units
  for (unsigned len = 3; len <= 8; ++len) {
    const unsigned n = kValuesPerLength[len - 3];
    if (upper < first + n) {
      const unsigned slot = code + (upper - first) * (1u << (8 - len));
      out.Put(slot >> (8 - len), len);
      return;
    }
    first += n;
    code += n * (1u << (8 - len));
  }
}

}  // namespace

std::vector<uint8_t> EncodeLh1(const std::vector<uint8_t>& data) {
  MsbBitWriter out;
  engine::LzhufTree tree;
  LzMatcher matcher(data, 0);
  auto putSymbol = [&](unsigned symbol) {
    uint32_t code;
    unsigned length;
    tree.Code(symbol, code, length);
    out.Put(code >> (32 - length), length);
    tree.Update(symbol);
  };
  for (size_t pos = 0; pos < data.size();) {
    const LzMatcher::Match m = matcher.Find(pos, 3, 60, 4096);
    if (!m.length) {
      putSymbol(data[pos++]);
      continue;
    }
    putSymbol(static_cast<unsigned>(256 + m.length - 3));
    const unsigned position = static_cast<unsigned>(m.distance - 1);
    PutUpperBits(out, position >> 6);
    out.Put(position & 0x3F, 6);
    pos += m.length;
  }
  return out.Finish();
}

}  // namespace testenc
