#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/entry_io.h"

namespace engine {

// Output stage of the ARC decoders: optional RLE90 expansion (0x90 n repeats the previous byte
// n - 1 more times, 0x90 0 is a literal 0x90) in front of a buffered output limited to the
// entry's declared size. Bytes past the limit are dropped and Full() turns true, so a decoder
// stops there however much its stream would still expand.
//
// Decoders write whole strings in place: Space(n) gives room for at least n bytes, Commit(k)
// hands over the first k written there; a decoder with a buffer of its own hands blocks of it
// to Write. With RLE90 the committed bytes gather in a staging block that is expanded a block at
// a time, so Full() only changes when a block is expanded or written: a decoder may then run up
// to a block past the end, and FlushAfter forgives an error it meets there.
class ArcOutput {
 public:
  static constexpr uint8_t kRunMarker = 0x90;
  // The most a decoder may ask Space for at once.
  static constexpr size_t kMaxSpace = 16 * 1024;

  ArcOutput(EntryOutput& out, bool rle, uint64_t limit)
      : out_(out), buf_(kBuffer + kMaxSpace), stage_(rle ? kStage + kMaxSpace : 0), rle_(rle), limit_(limit) {}

  bool Full() const { return written_ >= limit_; }
  uint64_t Produced() const { return written_; }
  uint64_t Limit() const { return limit_; }
  // How many more bytes fill the output, as far as is known now: exact without RLE90, unbounded
  // with it until it is full (bytes count only once expanded).
  uint64_t Left() const { return Full() ? 0 : rle_ ? UINT64_MAX : limit_ - written_; }

  // Room for at least n (<= kMaxSpace) bytes; what is written there counts only once committed.
  uint8_t* Space(size_t n) {
    if (rle_) {
      if (stage_.size() - staged_ < n) Expand();
      return stage_.data() + staged_;
    }
    if (buf_.size() - used_ < n) Emit();
    return buf_.data() + used_;
  }
  // The end of the room Space returned; a decoder may fill all of it before committing.
  const uint8_t* SpaceEnd() const { return rle_ ? stage_.data() + stage_.size() : buf_.data() + buf_.size(); }

  // Hands over the first n bytes written at Space().
  void Commit(size_t n) {
    if (rle_) {
      staged_ += n;
      return;
    }
    if (n > limit_ - written_) n = static_cast<size_t>(limit_ - written_);
    used_ += n;
    written_ += n;
  }

  // n bytes from elsewhere, for decoders that keep their own buffer.
  void Write(const uint8_t* p, size_t n) {
    if (sinkFailed_) return;
    if (rle_) {
      Expand();
      ExpandFrom(p, p + n);
    } else {
      Append(p, 0, n);
    }
  }

  // One byte, for the slow paths.
  void Put(uint8_t b) {
    *Space(1) = b;
    Commit(1);
  }

  // Writes out everything committed; call at the end and on failures.
  void Flush() {
    if (sinkFailed_) return;
    Expand();
    Emit();
  }

  // Runs decode and writes what it committed afterwards, also when decode throws. An error met
  // only after the bytes before it had filled the output is forgiven: decoding byte by byte, the
  // decoder would have stopped before reaching it.
  template <class Decode>
  void FlushAfter(Decode&& decode) {
    try {
      decode();
    } catch (...) {
      if (sinkFailed_) throw;
      Flush();
      if (written_ > 0 && Full()) return;
      throw;
    }
    Flush();
  }

 private:
  static constexpr size_t kBuffer = 64 * 1024;
  static constexpr size_t kStage = 32 * 1024;

  // Passes the staged bytes through RLE90 into the buffer.
  void Expand() {
    const size_t n = staged_;
    staged_ = 0;
    ExpandFrom(stage_.data(), stage_.data() + n);
  }
  void ExpandFrom(const uint8_t* p, const uint8_t* end);
  // Writes the buffer to the entry's output.
  void Emit() {
    if (!used_) return;
    sinkFailed_ = true;
    out_.Write(buf_.data(), used_);
    sinkFailed_ = false;
    used_ = 0;
  }
  // Appends n copies of b (data == nullptr) or n bytes from data to the buffer, up to the limit.
  void Append(const uint8_t* data, uint8_t b, size_t n);

  EntryOutput& out_;
  std::vector<uint8_t> buf_;
  size_t used_ = 0;
  std::vector<uint8_t> stage_;
  size_t staged_ = 0;
  bool rle_;
  bool repeat_ = false;  // the last staged byte was a marker
  uint8_t last_ = 0;     // the byte a run repeats
  bool sinkFailed_ = false;
  uint64_t limit_;
  uint64_t written_ = 0;
};

}  // namespace engine
