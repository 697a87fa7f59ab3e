/*
 * Reads byte ranges from memory or from a regular file, clipping each read to what exists and
 * giving 0 on any failure.
 */
#include "engine/detect/byte_source.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace engine {

size_t MemorySource::ReadAt(int64_t off, void* dst, size_t n) {
  // Offsets at or past the end give 0; otherwise n is cut to the bytes left: size 10, off 8, n 4
  // copies 2.
  if (off < 0 || static_cast<uint64_t>(off) >= size_) return 0;
  size_t avail = size_ - static_cast<size_t>(off);
  size_t count = n < avail ? n : avail;
  std::memcpy(dst, data_ + off, count);
  return count;
}

bool FileSource::Open(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  return file_.open(path, std::ios::in | std::ios::binary) != nullptr;
}

bool FileSource::QuerySize(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  // Sizes above INT64_MAX are refused; until this succeeds Size() stays 0.
  if (ec || size > static_cast<uintmax_t>(INT64_MAX)) return false;
  size_ = static_cast<int64_t>(size);
  return true;
}

size_t FileSource::ReadAt(int64_t off, void* dst, size_t n) {
  if (off < 0 || !file_.is_open()) return 0;
  // Each read seeks first; a failed seek gives a position unequal to off, so nothing is read.
  if (file_.pubseekpos(static_cast<std::streamoff>(off), std::ios::in) != std::streampos(off)) return 0;
  auto got = file_.sgetn(static_cast<char*>(dst), static_cast<std::streamsize>(n));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

}  // namespace engine
