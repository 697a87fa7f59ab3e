#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/entry_io.h"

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
      std::memcpy(dst + got, buf_.data() + pos_, k);
      pos_ += k;
      got += k;
    }
    return got;
  }

  // The next n bytes where they lie in the buffer, when it holds them and `slack` bytes more
  // that may be read but stay unconsumed; nullptr, nothing consumed, otherwise. The bytes stay
  // valid until the next call.
  const uint8_t* TakeInPlace(size_t n, size_t slack) {
    if (len_ - pos_ < n + slack) return nullptr;
    const uint8_t* p = buf_.data() + pos_;
    pos_ += n;
    return p;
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
