#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/codec/entry_io.h"

namespace engine {

// MSB-first bit reader over an entry's compressed bytes (the bit order of ARJ and LHA streams:
// a byte's highest bit comes first). Bits sit left-aligned in a 64-bit holder. Past the end of
// the input it hands out zero bits and counts them (OverreadBits), so a decoder can tell a
// stream that ran dry from one that ended cleanly.
class MsbBitReader {
 public:
  static constexpr size_t kDefaultChunk = 64 * 1024;

  explicit MsbBitReader(EntryInput& in, size_t chunk = kDefaultChunk) : in_(in), buf_(chunk ? chunk : 1) {}

  // The next n bits (n <= 32), first bit most significant, without consuming them.
  uint32_t Peek(unsigned n) {
    if (count_ < n) Fill();
    return n == 0 ? 0 : static_cast<uint32_t>(bits_ >> (64 - n));
  }

  void Drop(unsigned n) {
    if (count_ < n) Fill();
    bits_ <<= n;
    count_ -= n;
    if (count_ < pad_) {
      overread_ += pad_ - count_;
      pad_ = count_;
    }
  }

  uint32_t Read(unsigned n) {
    uint32_t v = Peek(n);
    Drop(n);
    return v;
  }

  uint64_t OverreadBits() const { return overread_; }

 private:
  void Fill() {
    while (count_ <= 56) {
      uint64_t b = 0;
      if (pos_ == len_ && !Refill()) {
        pad_ += 8;  // zero bits past the end
      } else {
        b = buf_[pos_++];
      }
      bits_ |= b << (56 - count_);
      count_ += 8;
    }
  }

  bool Refill() {
    if (eof_) return false;
    len_ = in_.Read(buf_.data(), buf_.size());
    pos_ = 0;
    eof_ = len_ == 0;
    return !eof_;
  }

  EntryInput& in_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
  uint64_t bits_ = 0;
  unsigned count_ = 0;  // valid bits in the holder, padding included
  unsigned pad_ = 0;    // how many of the lowest valid bits are padding
  uint64_t overread_ = 0;
};

}  // namespace engine
