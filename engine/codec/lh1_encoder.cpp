/*
 * Encodes the input as an -lh1- stream: LazyParse drives the match finder, literals and match
 * lengths pass through one adaptive tree as symbols, and each match distance follows its symbol as
 * a fixed-coded upper part plus 6 raw bits.
 */
#include "engine/codec/lh1_encoder.h"

#include "engine/codec/lazy_parse.h"
#include "engine/codec/lh1_position_code.h"
#include "engine/codec/lzh_format.h"
#include "engine/codec/lzhuf_tree.h"
#include "engine/codec/msb_bit_writer.h"

namespace engine {

namespace {
constexpr uint32_t kLh1Chain = 32;
}  // namespace

void EncodeLh1(EntryInput& in, EntryOutput& out) {
  LzMatchFinder mf(in, kLh1Window, kLh1MaxMatch, kLh1MinMatch);
  MsbBitWriter bits(out);
  LzhufTree tree;
  const Lh1PositionCode& pc = GetLh1PositionCode();

  auto putSymbol = [&](unsigned s) {
    uint32_t code;
    unsigned len;
    // Code is left-aligned in 32 bits, so the shift keeps its top len bits; Update runs only after
    // emitting, so the tree codes each symbol before that symbol's count changes.
    tree.Code(s, code, len);  // left-aligned, root first
    bits.Put(code >> (32 - len), len);
    tree.Update(s);
  };

  LazyParse(
      mf, kLh1MinMatch, {kLh1MaxMatch, kLh1Chain, kLh1MaxMatch}, putSymbol, [&](uint32_t length, uint32_t distance) {
        putSymbol(256 + length - kLh1MinMatch);
        // Example: distance 200 gives position 199, sent as upper part 3 then lower bits 7.
        uint32_t position = distance - 1;
        bits.Put(pc.code[position >> 6], pc.length[position >> 6]);
        bits.Put(position & 0x3F, 6);
      });
  bits.Finish();
}

}  // namespace engine
