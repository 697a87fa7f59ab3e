#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/entry_io.h"

namespace engine {

// MSB-first bit writer (the bit order of the LZH methods): a code's first bit is the highest bit
// of the next byte. Bytes are handed to the output in chunks, so a sink that counts, scrambles or
// refuses bytes sees them soon after they are produced.
class MsbBitWriter {
 public:
  explicit MsbBitWriter(EntryOutput& out, size_t chunk = 8192) : out_(out), buf_(chunk) {}

  // Appends the low n bits of value (n <= 32), most significant first.
  void Put(uint32_t value, unsigned n) {
    acc_ = (acc_ << n) | (value & ((uint64_t{1} << n) - 1));
    count_ += n;
    if (count_ >= 32) Drain();
  }

  // Pads the last byte with zero bits and writes everything out.
  void Finish() {
    Drain();
    while (count_ > 0) {
      unsigned take = count_ >= 8 ? 8 : count_;
      PutByte(static_cast<uint8_t>((acc_ >> (count_ - take)) << (8 - take)));
      count_ -= take;
    }
    Flush();
  }

  uint64_t BytesWritten() const { return flushed_ + used_; }

 private:
  void Drain() {
    while (count_ >= 8) {
      count_ -= 8;
      PutByte(static_cast<uint8_t>(acc_ >> count_));
    }
  }
  void PutByte(uint8_t b) {
    if (used_ == buf_.size()) Flush();
    buf_[used_++] = b;
  }
  void Flush() {
    if (used_) out_.Write(buf_.data(), used_);
    flushed_ += used_;
    used_ = 0;
  }

  EntryOutput& out_;
  std::vector<uint8_t> buf_;
  size_t used_ = 0;
  uint64_t flushed_ = 0;
  uint64_t acc_ = 0;
  unsigned count_ = 0;
};

}  // namespace engine
