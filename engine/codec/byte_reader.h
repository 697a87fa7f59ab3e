#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/codec/entry_io.h"

namespace engine {

// Buffered byte-at-a-time reader over an entry's compressed bytes, for the decoders that take
// their input a byte (or a small group of bytes) at a time.
class ByteReader {
 public:
  static constexpr size_t kChunk = 64 * 1024;

  explicit ByteReader(EntryInput& in) : in_(in), buf_(kChunk) {}

  // The next byte, or -1 once the entry's bytes are used up.
  int Next() {
    if (pos_ == len_ && !Refill()) return -1;
    return buf_[pos_++];
  }

  // Copies up to n bytes into dst; fewer only at the end of the input.
  size_t Read(uint8_t* dst, size_t n) {
    size_t got = 0;
    while (got < n) {
      if (pos_ == len_ && !Refill()) break;
      size_t k = len_ - pos_ < n - got ? len_ - pos_ : n - got;
      for (size_t i = 0; i < k; ++i) dst[got + i] = buf_[pos_ + i];
      pos_ += k;
      got += k;
    }
    return got;
  }

 private:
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
};

}  // namespace engine
