/*
 * MemoryInput reads a block owned by the caller, advancing pos_, and ReadInPlace marks all of the
 * rest read. MemoryOutput appends to bytes up to limit_.
 */
#include "engine/core/entry_io.h"

#include <algorithm>
#include <cstring>

#include "engine/messages.h"

namespace engine {

size_t MemoryInput::Read(uint8_t* dst, size_t n) {
  size_t k = std::min(n, size_ - pos_);
  if (k) std::memcpy(dst, data_ + pos_, k);
  pos_ += k;
  return k;
}

std::span<const uint8_t> MemoryInput::ReadInPlace() {
  const std::span<const uint8_t> rest(data_ + pos_, size_ - pos_);
  pos_ = size_;
  return rest;
}

void MemoryOutput::Write(const uint8_t* src, size_t n) {
  // Subtracting first keeps bytes.size() + n from overflowing.
  if (n > limit_ - bytes.size()) throw E_RAISE(msg::BadBlock);
  bytes.insert(bytes.end(), src, src + n);
}

}  // namespace engine
