#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/entry_io.h"
#include "engine/messages.h"

namespace engine {

// LSB-first bit reader over an entry's compressed bytes (the bit order of ZIP's shrink, reduce,
// implode and deflate streams). The input is pulled in chunks; bits sit in a 64-bit holder.
//
// Usage: NeedBits(n) makes n bits (n <= 32) available, PeekBits(n) looks at them without
// consuming, DropBits(n) consumes them; ReadBits(n) does all three. PeekBits/DropBits without a
// covering NeedBits are a programming error.
//
// End of input: once the entry's bytes are used up, NeedBits tops the holder up with zero bits,
// so a decoder may peek past the end (table look-ups often peek further than the code they
// take). Consuming such padding is what counts:
//   - with overreadError == 0 the padding bits are handed out as zeros and OverreadBits() counts
//     them; the decoder must test Overread() (or NeedBits' result) and stop, never loop on zeros;
//   - with overreadError != 0 the first DropBits that consumes padding throws E_RAISE(overreadError).
// NeedBits(n) returns false when fewer than n real bits are left, so "is a whole code there?"
// needs no extra bookkeeping.
class BitReader {
 public:
  static constexpr size_t kDefaultChunk = 64 * 1024;

  explicit BitReader(EntryInput& in, int overreadError = 0, size_t chunk = kDefaultChunk)
      : in_(in), overreadError_(overreadError), buf_(chunk ? chunk : 1) {}

  // True when n real (not padding) bits are available.
  bool NeedBits(unsigned n) {
    while (count_ < n) {
      if (pos_ == len_ && !Refill()) {
        // Input used up: pad with zero bits up to a whole byte at a time.
        pad_ += 8;
        count_ += 8;
        continue;
      }
      bits_ |= static_cast<uint64_t>(buf_[pos_++]) << count_;
      count_ += 8;
    }
    return count_ - pad_ >= n;
  }

  uint32_t PeekBits(unsigned n) const {
    return static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
  }

  void DropBits(unsigned n) {
    bits_ >>= n;
    count_ -= n;
    if (count_ < pad_) {
      overread_ += pad_ - count_;
      pad_ = count_;
      if (overreadError_) throw E_RAISE(overreadError_);
    }
  }

  uint32_t ReadBits(unsigned n) {
    NeedBits(n);
    uint32_t v = PeekBits(n);
    DropBits(n);
    return v;
  }

  // Drops the bits up to the next byte boundary of the input.
  void AlignToByte() { DropBits(count_ % 8); }

  // Bits consumed beyond the end of the input (always 0 when overreadError is set).
  uint64_t OverreadBits() const { return overread_; }
  bool Overread() const { return overread_ != 0; }

  // True when every real input bit has been consumed (a partial last byte counts as unconsumed).
  bool AtEnd() {
    if (count_ > pad_) return false;
    return pos_ == len_ && !Refill();
  }

  // Hot loops take a Cursor (holder and input pointer as plain values, kept in registers) with
  // Save(), refill it only while `BufferEnd() - p >= 8`, and hand it back with Restore(). Only
  // real bits are in reach that way: padding starts where the buffer ends.
  struct Cursor {
    uint64_t bits = 0;
    unsigned count = 0;  // valid bits at the bottom of `bits`
    const uint8_t* p = nullptr;

    // One word load, no branch; needs 8 readable bytes at p. Bits above the valid count are
    // either zero or the true bits of the bytes at p, so loading them again is harmless.
    void Refill() {
      uint64_t w;
      std::memcpy(&w, p, 8);
      bits |= w << count;
      p += (63 - count) >> 3;
      count |= 56;
    }
    uint32_t Peek(unsigned n) const { return static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1)); }
    void Drop(unsigned n) {
      bits >>= n;
      count -= n;
    }
  };
  Cursor Save() const { return Cursor{bits_, count_, buf_.data() + pos_}; }
  void Restore(const Cursor& c) {
    bits_ = c.bits;
    count_ = c.count;
    pos_ = static_cast<size_t>(c.p - buf_.data());
  }
  const uint8_t* BufferEnd() const { return buf_.data() + len_; }

 private:
  bool Refill() {
    if (eof_) return false;
    len_ = in_.Read(buf_.data(), buf_.size());
    pos_ = 0;
    if (len_ == 0) eof_ = true;
    return len_ != 0;
  }

  EntryInput& in_;
  int overreadError_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
  uint64_t bits_ = 0;
  unsigned count_ = 0;  // valid bits in bits_, padding included
  unsigned pad_ = 0;    // how many of the top valid bits are padding
  uint64_t overread_ = 0;
};

// MSB-first bit reader (the bit order of the LZH family: LHA, ARJ, ZOO method 2, BH, LHarc's
// adaptive Huffman). Bits sit left-aligned in a 64-bit holder: the next stream bit is bit 63.
//
// Refill() makes at least 56 bits available; Peek/Drop/Bits then work without further checks
// for as many bits as were made available.
//
// End of input: past the last byte the holder is topped up with zero bits, so a decoder may peek
// ahead freely. Consuming those zero bits is what counts: Overread() turns true, and a decoder
// tests it where a damaged or truncated stream must stop.
//
// Hot loops take a Cursor (the holder and the input pointer as plain values, so the compiler
// keeps them in registers while output bytes are stored) with Save(), refill it only while
// `BufferEnd() - p >= 8`, and hand it back with Restore().
class MsbBitReader {
 public:
  static constexpr size_t kDefaultChunk = 64 * 1024;

  struct Cursor {
    uint64_t bits = 0;
    unsigned count = 0;  // valid bits at the top of `bits`
    const uint8_t* p = nullptr;

    // One word load, no branch; needs 8 readable bytes at p. The holder's bits below the valid
    // count are either zero or the true bits of the bytes at p, so loading them again is harmless.
    void Refill() {
      uint64_t w;
      std::memcpy(&w, p, 8);
      bits |= __builtin_bswap64(w) >> count;
      p += (63 - count) >> 3;
      count |= 56;
    }
    // The next n bits (1 <= n <= 32), first bit on top; they must have been made available.
    uint32_t Peek(unsigned n) const { return static_cast<uint32_t>(bits >> (64 - n)); }
    void Drop(unsigned n) {
      bits <<= n;
      count -= n;
    }
    // Peek and Drop of n bits (0 <= n <= 32).
    uint32_t Bits(unsigned n) {
      if (!n) return 0;
      const uint32_t v = Peek(n);
      Drop(n);
      return v;
    }
  };

  explicit MsbBitReader(EntryInput& in, size_t chunk = kDefaultChunk)
      : in_(in), buf_(chunk < 16 ? 16 : chunk), end_(buf_.data()) {
    c_.p = buf_.data();
  }

  void Refill() {
    if (end_ - c_.p >= 8)
      c_.Refill();
    else
      RefillSlow();
  }
  uint32_t Peek(unsigned n) const { return c_.Peek(n); }
  void Drop(unsigned n) { c_.Drop(n); }
  uint32_t Bits(unsigned n) { return c_.Bits(n); }
  // Bits with a refill first, for the cold paths.
  uint32_t Read(unsigned n) {
    if (c_.count < n) Refill();
    return c_.Bits(n);
  }

  // True once bits beyond the end of the input have been consumed.
  bool Overread() const { return c_.count < pad_; }

  Cursor Save() const { return c_; }
  void Restore(const Cursor& c) { c_ = c; }
  // The end of the buffered input: a Cursor may refill itself while 8 bytes are left before it.
  const uint8_t* BufferEnd() const { return end_; }

 private:
  void RefillSlow() {
    if (!eof_) {
      // Keep the unread bytes and fill the rest of the buffer.
      const size_t keep = static_cast<size_t>(end_ - c_.p);
      std::memmove(buf_.data(), c_.p, keep);
      c_.p = buf_.data();
      end_ = buf_.data() + keep;
      while (!eof_ && end_ < buf_.data() + buf_.size()) {
        const size_t n = in_.Read(end_, static_cast<size_t>(buf_.data() + buf_.size() - end_));
        if (!n) eof_ = true;
        end_ += n;
      }
      if (end_ - c_.p >= 8) return c_.Refill();
    }
    while (c_.count <= 56) {
      if (c_.p < end_)
        c_.bits |= static_cast<uint64_t>(*c_.p++) << (56 - c_.count);
      else
        pad_ += 8;
      c_.count += 8;
    }
  }

  EntryInput& in_;
  std::vector<uint8_t> buf_;
  uint8_t* end_;
  bool eof_ = false;
  Cursor c_;
  unsigned pad_ = 0;  // how many of the lowest valid bits are padding
};

}  // namespace engine
