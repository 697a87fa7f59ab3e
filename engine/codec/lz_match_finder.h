#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/entry_io.h"

namespace engine {

// Sliding-window match finder with hash chains, shared by the LZ encoders. It owns the input
// buffer: bytes are pulled from the entry input in large reads, the last window of history is
// kept when the buffer slides, and every position is found through a hash of its first three
// bytes. Matches never reach before the first input byte and never run past the input's end.
//
// Memory is fixed by the window size: the buffer, one head per hash bucket and one link per
// window position.
class LzMatchFinder {
 public:
  struct Match {
    uint32_t length = 0;
    uint32_t distance = 0;  // 1 = the previous byte
  };

  // window: largest distance + 1 (a power of two); maxMatch: longest match; minMatch >= 3.
  LzMatchFinder(EntryInput& in, uint32_t window, uint32_t maxMatch, uint32_t minMatch = 3)
      : in_(in), window_(window), maxMatch_(maxMatch), minMatch_(minMatch),
        bufSize_(window * 2 + kReadSize + maxMatch),
        buf_(bufSize_ + kPad, 0), head_(kHashSize, kNone), prev_(window, kNone) {}

  // Makes at least maxMatch bytes (or all that are left) available at the current position;
  // returns the number available.
  uint32_t Lookahead() {
    if (end_ - pos_ < maxMatch_ + 1 && !eof_) Fill();
    return end_ - pos_;
  }
  uint32_t Position() const { return pos_; }
  uint8_t ByteAt(uint32_t p) const { return buf_[p]; }
  void Advance(uint32_t n) { pos_ += n; }

  // Enters position p (p + 3 <= end) into its hash chain.
  void Insert(uint32_t p) {
    uint32_t h = Hash(p);
    prev_[p & (window_ - 1)] = head_[h];
    head_[h] = p;
  }

  // Longest match for the current position (which must have been inserted) of at most `limit`
  // bytes, searching `chain` candidates at most and stopping at `nice` bytes. A match must be
  // longer than `atLeast` to be returned; otherwise the result has length 0.
  Match Find(uint32_t limit, uint32_t chain, uint32_t nice, uint32_t atLeast) const {
    Match best;
    const uint32_t p = pos_;
    if (limit < minMatch_) return best;
    if (nice > limit) nice = limit;
    uint32_t bestLen = atLeast < minMatch_ ? minMatch_ - 1 : atLeast;
    if (bestLen >= limit) return best;
    const uint8_t* cur = &buf_[p];
    uint32_t cand = prev_[p & (window_ - 1)];
    while (cand != kNone && cand < p && p - cand < window_ && chain-- > 0) {
      const uint8_t* c = &buf_[cand];
      if (c[bestLen] == cur[bestLen] && c[0] == cur[0] && c[1] == cur[1]) {
        uint32_t len = CommonLength(c, cur, limit);
        if (len > bestLen) {
          bestLen = len;
          best.length = len;
          best.distance = p - cand;
          if (len >= nice) break;
        }
      }
      uint32_t next = prev_[cand & (window_ - 1)];
      if (next >= cand) break;
      cand = next;
    }
    return best;
  }

 private:
  static constexpr uint32_t kHashBits = 15, kHashSize = 1u << kHashBits;
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  static constexpr uint32_t kReadSize = 64 * 1024;
  static constexpr size_t kPad = 16;  // word-wise compares and hashing read a little past the end

  uint32_t Hash(uint32_t p) const {
    uint32_t v;
    std::memcpy(&v, &buf_[p], 4);
    return ((v & 0xFFFFFF) * 0x9E3779B1u) >> (32 - kHashBits);
  }

  static uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t n = 0;
    while (n + 8 <= limit) {
      uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (uint64_t d = x ^ y) return n + static_cast<uint32_t>(__builtin_ctzll(d) >> 3);
      n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
  }

  // Slides the buffer when the next read would not fit, keeping one window of history, then
  // reads until the buffer is full or the input ends.
  void Fill() {
    if (bufSize_ - end_ < kReadSize && pos_ > window_) {
      // A multiple of the window, so the links (indexed by position modulo the window) keep
      // their slots.
      uint32_t shift = (pos_ - window_) & ~(window_ - 1);
      std::memmove(buf_.data(), buf_.data() + shift, end_ - shift);
      pos_ -= shift;
      end_ -= shift;
      for (auto& h : head_) h = (h != kNone && h >= shift) ? h - shift : kNone;
      for (auto& l : prev_) l = (l != kNone && l >= shift) ? l - shift : kNone;
    }
    while (!eof_ && end_ < bufSize_) {
      size_t got = in_.Read(buf_.data() + end_, bufSize_ - end_);
      if (got == 0) eof_ = true;
      end_ += static_cast<uint32_t>(got);
    }
    std::memset(buf_.data() + end_, 0, kPad);
  }

  EntryInput& in_;
  const uint32_t window_, maxMatch_, minMatch_, bufSize_;
  std::vector<uint8_t> buf_;
  std::vector<uint32_t> head_, prev_;
  uint32_t pos_ = 0, end_ = 0;
  bool eof_ = false;
};

}  // namespace engine
