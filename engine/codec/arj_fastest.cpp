#include "engine/codec/arj_fastest.h"

#include <vector>

#include "engine/codec/window_output.h"
#include "engine/messages.h"

namespace engine {

namespace {

// MSB-first bits with zero padding past the end, counted so a stream that ran dry is noticed.
class FastestBits {
 public:
  static constexpr size_t kDefaultChunk = 64 * 1024;

  explicit FastestBits(EntryInput& in, size_t chunk = kDefaultChunk) : in_(in), buf_(chunk ? chunk : 1) {}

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


constexpr size_t kWindow = 32 * 1024;  // holds the largest pointer (15871) with room to spare
constexpr unsigned kMaxLengthOnes = 7;
constexpr unsigned kFirstPointerWidth = 9, kLastPointerWidth = 13;
constexpr uint64_t kOverreadAllowance = 64;  // zero bits tolerated past the end before giving up

// Counts one-bits up to `limit`, stopping after the first zero bit.
unsigned CountOnes(FastestBits& bits, unsigned limit) {
  unsigned n = 0;
  while (n < limit) {
    if (bits.Read(1) == 0) break;
    ++n;
  }
  return n;
}

}  // namespace

void ArjDecodeFastest(EntryInput& in, EntryOutput& out, uint64_t uncompressedSize) {
  FastestBits bits(in);
  WindowOutput window(out, kWindow, uncompressedSize);
  window.FlushAfter([&] {
    while (!window.Done()) {
      if (bits.OverreadBits() > kOverreadAllowance) throw E_RAISE(msg::ReadError);
      const unsigned n = CountOnes(bits, kMaxLengthOnes);
      const uint32_t value = (1u << n) - 1 + bits.Read(n);
      if (value == 0) {
        window.Put(static_cast<uint8_t>(bits.Read(8)));
        continue;
      }
      const uint64_t length = value + 2;
      unsigned width = kFirstPointerWidth;
      uint32_t base = 0;
      while (width < kLastPointerWidth && bits.Read(1) != 0) {
        base += 1u << width;
        ++width;
      }
      const uint32_t pointer = base + bits.Read(width);
      window.CopyMatch(pointer + 1, length);  // stops at the declared size
    }
  });
}

}  // namespace engine
