#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/entry_io.h"

namespace engine {

// Output of the sliding-window decoders (unshrink, unreduce, explode): the window doubles as the
// output buffer and is written out each time it wraps. It starts filled with `fill` (zeros unless
// the format says otherwise), which a match reaching back before the entry's first byte yields. Bytes past the entry's uncompressed size are
// dropped and Done() turns true: decoders stop there instead of trusting the stream's end.
class WindowOutput {
 public:
  // windowSize must be a power of two.
  WindowOutput(EntryOutput& out, size_t windowSize, uint64_t limit, uint8_t fill = 0)
      : out_(out), win_(windowSize, fill), mask_(windowSize - 1), limit_(limit) {}

  bool Done() const { return written_ >= limit_; }
  uint64_t Written() const { return written_; }

  void Put(uint8_t b) {
    if (written_ >= limit_) return;
    win_[pos_] = b;
    pos_ = (pos_ + 1) & mask_;
    ++written_;
    if (pos_ == 0) {
      out_.Write(win_.data() + flushed_, win_.size() - flushed_);
      flushed_ = 0;
    }
  }

  // Copies length bytes starting distance bytes back (1 = the last byte); overlapping copies
  // repeat the pattern. Distances above the window size wrap.
  void CopyMatch(size_t distance, uint64_t length) {
    size_t src = (pos_ - distance) & mask_;
    for (uint64_t i = 0; i < length && written_ < limit_; ++i) {
      Put(win_[src]);
      src = (src + 1) & mask_;
    }
  }

  // Writes what is buffered; call once at the end of the entry and on failures.
  void Flush() {
    if (pos_ > flushed_) out_.Write(win_.data() + flushed_, pos_ - flushed_);
    flushed_ = pos_;
  }

  // Runs decode, then writes what is buffered, also when decode throws: the bytes decoded
  // before a failure still reach the output.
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
  EntryOutput& out_;
  std::vector<uint8_t> win_;
  size_t mask_;
  uint64_t limit_;
  uint64_t written_ = 0;
  size_t pos_ = 0, flushed_ = 0;
};

}  // namespace engine
