#include "engine/core/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/file_errors.h"

namespace engine {

namespace {
constexpr size_t kBuffer = 64 * 1024;

std::string SystemError() { return std::strerror(errno); }
}  // namespace

FileStream::~FileStream() { Discard(); }

bool FileStream::OpenRead(const std::string& path) {
  Discard();
  f_ = std::fopen(path.c_str(), "rb");
  if (f_) std::setvbuf(f_, nullptr, _IOFBF, kBuffer);
  writing_ = false;
  // A file read whole is taken at the size it had when opened: asking for the size by seeking
  // to the end and back threw the buffer away at every header.
  struct stat st;
  readSize_ = f_ && ::fstat(::fileno(f_), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  readPos_ = 0;
  return f_ != nullptr;
}

bool FileStream::CreateNew(const std::string& path, mode_t mode) {
  Discard();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  return AdoptDescriptor(fd);
}

bool FileStream::AdoptDescriptor(int fd) {
  Discard();
  f_ = ::fdopen(fd, "w+b");
  if (!f_) {
    ::close(fd);
    return false;
  }
  std::setvbuf(f_, nullptr, _IOFBF, kBuffer);
  writing_ = true;
  readSize_ = -1;
  return true;
}

size_t FileStream::Read(void* dst, size_t n) {
  size_t got = std::fread(dst, 1, n, f_);
  if (got < n && std::ferror(f_)) throw EInOutError("Read error: " + SystemError());
  readPos_ += static_cast<int64_t>(got);
  return got;
}

void FileStream::Write(const void* src, size_t n) {
  if (n && std::fwrite(src, 1, n, f_) != n) throw EWriteError("Stream write error: " + SystemError());
}

void FileStream::Seek(uint64_t pos) {
  // A reader's position is known here: a header read where the last one ended asks the system
  // nothing (the C library asks for the position at every seek).
  if (!writing_ && static_cast<int64_t>(pos) == readPos_) return;
  // A short step forward (past a small entry's data) is read through the buffer.
  if (!writing_ && static_cast<int64_t>(pos) > readPos_ && static_cast<int64_t>(pos) - readPos_ <= 16 * 1024) {
    char skipped[16 * 1024];
    const size_t n = static_cast<size_t>(static_cast<int64_t>(pos) - readPos_);
    if (Read(skipped, n) == n) return;
  }
  if (::fseeko(f_, static_cast<off_t>(pos), SEEK_SET) != 0) {
    if (writing_) throw EWriteError("Stream write error: " + SystemError());
    throw EInOutError("Seek error: " + SystemError());
  }
  readPos_ = static_cast<int64_t>(pos);
}

uint64_t FileStream::Position() {
  if (!writing_) return static_cast<uint64_t>(readPos_);
  return static_cast<uint64_t>(::ftello(f_));
}

uint64_t FileStream::Size() {
  if (!writing_ && readSize_ >= 0) return static_cast<uint64_t>(readSize_);
  off_t here = ::ftello(f_);
  ::fseeko(f_, 0, SEEK_END);
  off_t end = ::ftello(f_);
  ::fseeko(f_, here, SEEK_SET);
  return static_cast<uint64_t>(end);
}

void FileStream::TruncateHere() {
  off_t here = ::ftello(f_);
  if (std::fflush(f_) != 0 || ::ftruncate(::fileno(f_), here) != 0)
    throw EWriteError("Stream write error: " + SystemError());
}

void FileStream::Close() {
  if (!f_) return;
  std::FILE* f = f_;
  f_ = nullptr;
  bool ok = true;
  if (writing_) ok = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok && writing_) throw EWriteError("Stream write error: " + SystemError());
}

void FileStream::Discard() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
}

int FileStream::Descriptor() const { return f_ ? ::fileno(f_) : -1; }

}  // namespace engine
