#pragma once
#include <cstdint>
#include <vector>

namespace testenc {

// LSB-first bit writer, the counterpart of engine::BitReader.
class BitWriter {
 public:
  void Put(uint32_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
      acc_ |= ((value >> i) & 1u) << fill_;
      if (++fill_ == 8) {
        out_.push_back(static_cast<uint8_t>(acc_));
        acc_ = 0;
        fill_ = 0;
      }
    }
  }
  // Writes a code whose first bit on the wire is its most significant one.
  void PutMsbFirst(uint32_t code, unsigned n) {
    for (unsigned i = n; i-- > 0;) Put((code >> i) & 1u, 1);
  }
  std::vector<uint8_t> Finish() {
    if (fill_) out_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    fill_ = 0;
    return std::move(out_);
  }

 private:
  std::vector<uint8_t> out_;
  uint32_t acc_ = 0;
  unsigned fill_ = 0;
};

// MSB-first bit writer, the counterpart of engine::MsbBitReader (the LZH family's bit order).
class MsbBitWriter {
 public:
  // Writes the low n bits of value, most significant first.
  void Put(uint32_t value, unsigned n) {
    for (unsigned i = n; i-- > 0;) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1u));
      if (++fill_ == 8) {
        out_.push_back(acc_);
        acc_ = 0;
        fill_ = 0;
      }
    }
  }
  // Pads the last byte with zero bits.
  std::vector<uint8_t> Finish() {
    if (fill_) out_.push_back(static_cast<uint8_t>(acc_ << (8 - fill_)));
    acc_ = 0;
    fill_ = 0;
    return std::move(out_);
  }

 private:
  std::vector<uint8_t> out_;
  uint8_t acc_ = 0;
  unsigned fill_ = 0;
};

}  // namespace testenc
