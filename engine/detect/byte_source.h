#pragma once
#include <cstddef>
#include <cstdint>
#include <fstream>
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

// A regular file opened read-only. Open() refuses anything that is not a regular file, so a
// folder, a FIFO or a device never blocks or fakes a size.
class FileSource : public ByteSource {
 public:
  bool Open(const std::string& path);
  bool IsOpen() const { return file_.is_open(); }
  // The size as the file system reports it; false when it cannot be had.
  bool QuerySize(const std::string& path);
  int64_t Size() const override { return size_; }
  size_t ReadAt(int64_t off, void* dst, size_t n) override;

 private:
  std::filebuf file_;
  int64_t size_ = 0;
};

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace engine
