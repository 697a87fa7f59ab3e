#pragma once
#include <algorithm>
#include <cstdint>

#include "engine/codec/lz_match_finder.h"

namespace engine {

// How hard the LZ encoders look for matches.
struct LazyParseEffort {
  uint32_t maxMatch;
  uint32_t chain;                    // candidates searched per position
  uint32_t nice;                     // a match this long ends the search
  uint32_t lazyLimit = UINT32_MAX;   // a pending match this long is taken without a look ahead
  uint32_t goodLength = UINT32_MAX;  // past a pending match this long, a quarter of the chain
};

// Greedy parsing with one step of lazy evaluation, shared by the LZ encoders: the match found at
// a position waits one step, and when the next position offers a longer one the waiting byte
// goes out as a literal instead. Calls literal(byte) and match(length, distance) in order.
template <class Literal, class Match>
void LazyParse(LzMatchFinder& mf, uint32_t minMatch, const LazyParseEffort& effort, Literal&& literal,
               Match&& match) {
  bool pending = false;
  LzMatchFinder::Match prev;
  for (;;) {
    uint32_t avail = mf.Lookahead();
    if (avail == 0) break;
    const uint32_t p = mf.Position();
    LzMatchFinder::Match cur;
    if (avail >= minMatch) {
      mf.Insert(p);
      if (!(pending && prev.length >= effort.lazyLimit)) {
        uint32_t chain = pending && prev.length >= effort.goodLength ? effort.chain / 4 : effort.chain;
        cur = mf.Find(std::min(avail, effort.maxMatch), chain, effort.nice, pending ? prev.length : 0);
      }
    }
    if (pending && prev.length >= minMatch && cur.length <= prev.length) {
      // The previous position's match wins; it started one byte back. Positions are re-read
      // after each Lookahead, which may slide the buffer.
      match(prev.length, prev.distance);
      mf.Advance(1);
      for (uint32_t k = 2; k < prev.length; ++k) {
        if (mf.Lookahead() >= minMatch) mf.Insert(mf.Position());
        mf.Advance(1);
      }
      pending = false;
      continue;
    }
    if (pending) literal(mf.ByteAt(p - 1));
    prev = cur;
    pending = true;
    mf.Advance(1);
  }
  // The last byte of the input (a match here would have been taken above).
  if (pending) literal(mf.ByteAt(mf.Position() - 1));
}

}  // namespace engine
