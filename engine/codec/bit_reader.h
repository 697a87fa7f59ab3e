#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/codec/entry_io.h"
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

}  // namespace engine
