/*
 * Reads one regular archive file with positioned reads and keeps the position in pos_. Fill serves
 * reads from one 64 KiB buffer made on first use, sends large requests straight to the caller, and
 * stops at the size taken at open. Read and ReadAt go through Fill, while ReadDirect skips both
 * the buffer and that size.
 */
#include "engine/core/archive_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

bool ArchiveInput::Open(const std::string& name) {
  Close();
  // Non-blocking, so that naming a FIFO does not wait for a writer; regular files ignore it.
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  if (!Take(fd)) return false;
  name_ = name;
  return true;
}

bool ArchiveInput::OpenDescriptor(int from) {
  Close();
  // The caller keeps its own descriptor, and this input closes only the duplicate.
  const int fd = ::fcntl(from, F_DUPFD_CLOEXEC, 0);
  if (fd < 0 || !Take(fd)) return false;
  name_.clear();
  return true;
}

bool ArchiveInput::Take(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  // The size is taken once here, so a file that grows later is not read past it.
  size_ = st.st_size;
  pos_ = 0;
  bufLen_ = 0;
  bufStart_ = 0;
  return true;
}

void ArchiveInput::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  pos_ = 0;
  // Setting bufLen_ to 0 empties the buffer, and its memory is kept for the next file.
  bufLen_ = 0;
}

bool ArchiveInput::Seek(int64_t pos) {
  // A position equal to Size() is allowed, and reads from there return 0.
  if (fd_ < 0 || pos < 0 || pos > size_) return false;
  pos_ = pos;
  return true;
}

size_t ArchiveInput::Fill(int64_t pos, void* dst, size_t n) {
  auto out = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < n) {
    // Serve from the buffer when the position lies in it.
    if (pos >= bufStart_ && pos < bufStart_ + static_cast<int64_t>(bufLen_)) {
      size_t off = static_cast<size_t>(pos - bufStart_);
      size_t k = std::min(n - done, bufLen_ - off);
      std::memcpy(out + done, buf_.get() + off, k);
      done += k;
      pos += static_cast<int64_t>(k);
      continue;
    }
    if (pos >= size_) break;
    // Large reads bypass the buffer.
    if (n - done >= kBufferSize) {
      ssize_t r = ::pread(fd_, out + done, n - done, pos);
      if (r < 0 && errno == EINTR) continue;
      // End of file or an error returns the bytes copied so far, while EINTR retries.
      if (r <= 0) break;
      done += static_cast<size_t>(r);
      pos += r;
      continue;
    }
    if (!buf_) buf_ = std::make_unique_for_overwrite<uint8_t[]>(kBufferSize);
    ssize_t r = ::pread(fd_, buf_.get(), kBufferSize, pos);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      bufLen_ = 0;
      break;
    }
    bufStart_ = pos;
    bufLen_ = static_cast<size_t>(r);
  }
  return done;
}

size_t ArchiveInput::ReadDirect(int64_t pos, void* dst, size_t n) {
  if (fd_ < 0 || pos < 0) return 0;
  auto out = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < n) {
    // Short reads repeat until n bytes arrive or the file ends, with no limit from the size taken
    // at open.
    ssize_t r = ::pread(fd_, out + done, n - done, pos + static_cast<int64_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

size_t ArchiveInput::Read(void* dst, size_t n) {
  if (fd_ < 0) return 0;
  size_t k = Fill(pos_, dst, n);
  pos_ += static_cast<int64_t>(k);
  return k;
}

size_t ArchiveInput::ReadAt(int64_t pos, void* dst, size_t n) {
  if (fd_ < 0 || pos < 0) return 0;
  return Fill(pos, dst, n);
}

}  // namespace engine
