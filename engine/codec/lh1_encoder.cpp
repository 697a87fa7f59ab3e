#include "engine/codec/lh1_encoder.h"

#include <algorithm>

#include "engine/codec/lh1_position_code.h"
#include "engine/codec/lz_match_finder.h"
#include "engine/codec/lzhuf_tree.h"
#include "engine/codec/msb_bit_writer.h"

namespace engine {

namespace {
constexpr uint32_t kWindow = 4096;
constexpr uint32_t kMaxMatch = 60;
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kChain = 32;
}  // namespace

void EncodeLh1(EntryInput& in, EntryOutput& out) {
  LzMatchFinder mf(in, kWindow, kMaxMatch, kMinMatch);
  MsbBitWriter bits(out);
  LzhufTree tree;
  const Lh1PositionCode& pc = GetLh1PositionCode();

  auto putSymbol = [&](unsigned s) {
    uint32_t code;
    unsigned len;
    tree.Code(s, code, len);  // left-aligned, root first
    bits.Put(code >> (32 - len), len);
    tree.Update(s);
  };

  // Greedy parsing with one step of lazy evaluation, as in the -lh5- encoder.
  bool pending = false;
  LzMatchFinder::Match prev;
  for (;;) {
    uint32_t avail = mf.Lookahead();
    if (avail == 0) break;
    const uint32_t p = mf.Position();
    LzMatchFinder::Match cur;
    if (avail >= kMinMatch) {
      mf.Insert(p);
      cur = mf.Find(std::min(avail, kMaxMatch), kChain, kMaxMatch, pending ? prev.length : 0);
    }
    if (pending && prev.length >= kMinMatch && cur.length <= prev.length) {
      putSymbol(256 + prev.length - kMinMatch);
      uint32_t position = prev.distance - 1;
      bits.Put(pc.code[position >> 6], pc.length[position >> 6]);
      bits.Put(position & 0x3F, 6);
      mf.Advance(1);
      for (uint32_t k = 2; k < prev.length; ++k) {
        if (mf.Lookahead() >= kMinMatch) mf.Insert(mf.Position());
        mf.Advance(1);
      }
      pending = false;
      continue;
    }
    if (pending) putSymbol(mf.ByteAt(p - 1));
    prev = cur;
    pending = true;
    mf.Advance(1);
  }
  if (pending) putSymbol(mf.ByteAt(mf.Position() - 1));
  bits.Finish();
}

}  // namespace engine
