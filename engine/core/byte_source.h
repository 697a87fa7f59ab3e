#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Random-access, bounds-checked reads of a file or a memory block. Every read says how many
// bytes actually came, so callers never look past the end of what exists.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int64_t Size() const = 0;
  // Copies up to n bytes from offset off; returns how many came (0 past the end or on failure).
  virtual size_t ReadAt(int64_t off, void* dst, size_t n) = 0;

  // True when exactly n bytes came.
  bool ReadExact(int64_t off, void* dst, size_t n) { return ReadAt(off, dst, n) == n; }
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit MemorySource(const std::vector<uint8_t>& v) : MemorySource(v.data(), v.size()) {}
  explicit MemorySource(std::vector<uint8_t>&&) = delete;  // would outlive its bytes
  int64_t Size() const override { return static_cast<int64_t>(size_); }
  size_t ReadAt(int64_t off, void* dst, size_t n) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// Little-endian field readers for header records.
inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }
// ... and their writers.
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v));
  Put16(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void Put64(uint8_t* p, uint64_t v) {
  Put32(p, static_cast<uint32_t>(v));
  Put32(p + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace engine
