/*
 * Serves ByteSource reads from a memory block that the caller keeps alive.
 */
#include "engine/core/byte_source.h"

#include <cstring>

namespace engine {

size_t MemorySource::ReadAt(int64_t off, void* dst, size_t n) {
  if (off < 0 || static_cast<uint64_t>(off) >= size_) return 0;
  size_t avail = size_ - static_cast<size_t>(off);
  // Example: size 10, offset 8 and n 5 copies 2 bytes.
  size_t count = n < avail ? n : avail;
  std::memcpy(dst, data_ + off, count);
  return count;
}

}  // namespace engine
