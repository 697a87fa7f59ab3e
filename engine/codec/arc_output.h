#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/codec/entry_io.h"
#include "engine/codec/window_output.h"

namespace engine {

// Output stage of the ARC decoders: optional RLE90 expansion (0x90 n repeats the previous byte
// n - 1 more times, 0x90 0 is a literal 0x90) in front of the shared buffered, limited output.
// Bytes past the limit are dropped and Full() turns true, so a decoder stops at the entry's
// declared size however much its stream would still expand.
class ArcOutput {
 public:
  static constexpr uint8_t kRunMarker = 0x90;

  ArcOutput(EntryOutput& out, bool rle, uint64_t limit) : window_(out, kBuffer, limit), rle_(rle) {}

  bool Full() const { return window_.Done(); }
  uint64_t Produced() const { return window_.Written(); }

  // One byte from the decoder.
  void Put(uint8_t b) {
    if (!rle_) return window_.Put(b);
    if (repeat_) {
      repeat_ = false;
      if (b == 0) return window_.Put(kRunMarker);  // the literal marker does not start a run
      for (unsigned i = 1; i < b; ++i) window_.Put(last_);
      return;
    }
    if (b == kRunMarker) {
      repeat_ = true;
      return;
    }
    last_ = b;
    window_.Put(b);
  }

  // Writes what is buffered; call at the end and on failures.
  void Flush() { window_.Flush(); }

  // Runs decode and writes what is buffered afterwards, also when decode throws.
  template <class Decode>
  void FlushAfter(Decode&& decode) {
    window_.FlushAfter(std::forward<Decode>(decode));
  }

 private:
  static constexpr size_t kBuffer = 64 * 1024;

  WindowOutput window_;  // used as a plain buffer: the ARC methods copy no matches through it
  bool rle_;
  bool repeat_ = false;
  uint8_t last_ = 0;
};

}  // namespace engine
