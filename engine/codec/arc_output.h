#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/codec/entry_io.h"

namespace engine {

// Output stage of the ARC decoders: optional RLE90 expansion (0x90 n repeats the previous byte
// n - 1 more times, 0x90 0 is a literal 0x90), buffered writes, and a byte limit. Bytes past
// the limit are dropped and Full() turns true, so a decoder stops at the entry's declared size
// however much its stream would still expand.
class ArcOutput {
 public:
  static constexpr uint8_t kRunMarker = 0x90;

  ArcOutput(EntryOutput& out, bool rle, uint64_t limit) : out_(out), rle_(rle), limit_(limit), buf_(kBuffer) {}

  bool Full() const { return produced_ >= limit_; }
  uint64_t Produced() const { return produced_; }

  // One byte from the decoder.
  void Put(uint8_t b) {
    if (!rle_) return Emit(b);
    if (repeat_) {
      repeat_ = false;
      if (b == 0) return Emit(kRunMarker);  // the literal marker does not start a run
      for (unsigned i = 1; i < b; ++i) Emit(last_);
      return;
    }
    if (b == kRunMarker) {
      repeat_ = true;
      return;
    }
    last_ = b;
    Emit(b);
  }

  // Writes what is buffered; call at the end and on failures.
  void Flush() {
    if (used_) out_.Write(buf_.data(), used_);
    used_ = 0;
  }

  // Runs decode and writes what is buffered afterwards, also when decode throws.
  template <class Decode>
  void FlushAfter(Decode&& decode) {
    try {
      decode();
    } catch (...) {
      Flush();
      throw;
    }
    Flush();
  }

 private:
  static constexpr size_t kBuffer = 64 * 1024;

  void Emit(uint8_t b) {
    if (produced_ >= limit_) return;
    buf_[used_++] = b;
    ++produced_;
    if (used_ == kBuffer) Flush();
  }

  EntryOutput& out_;
  bool rle_;
  uint64_t limit_;
  std::vector<uint8_t> buf_;
  size_t used_ = 0;
  uint64_t produced_ = 0;
  bool repeat_ = false;
  uint8_t last_ = 0;
};

}  // namespace engine
