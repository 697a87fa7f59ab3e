/*
 * Wraps one POSIX descriptor. Reads open the file directly. Writes go to an unnamed pending file
 * in the target's folder, which Commit publishes under the final name and Close drops.
 */
#include "encoder/streams/c_file_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "engine/core/safe_path.h"

namespace encoder {

int CFileStream::OpenRead(const std::string& name) {
  Close();
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  // An errno of 0 is reported as EIO, so a failure never comes back as 0.
  if (fd < 0) return errno ? errno : EIO;
  struct stat st;
  // A directory, or a file that fstat cannot describe, is refused as EISDIR.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  fd_ = fd;
  return 0;
}

int CFileStream::OpenWrite(const std::string& name, bool overwrite) {
  Close();
  struct stat st;
  // lstat looks at the name itself, so a symbolic link counts as an existing entry and is never
  // followed.
  const bool exists = ::lstat(name.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return EISDIR;
  if (exists && !overwrite) return EEXIST;
  if (exists && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    // A device or pipe is written as it is: it has no contents to keep, and replacing it with
    // a file would take it away.
    const int fd = ::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno ? errno : EIO;
    fd_ = fd;
    return 0;
  }
  const size_t slash = name.rfind('/');
  // For example, "/x" gives the folder "/", "x" gives ".", and "a/b" gives "a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  // A name that ends in '/', or is "." or "..", has no file part to create.
  if (file.empty() || file == "." || file == "..") return EISDIR;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno ? errno : EIO;
  if (!pending_.Create(std::make_shared<const engine::FolderHandle>(dir))) return errno ? errno : EIO;
  fd_ = pending_.Fd();
  name_ = std::move(file);
  return 0;
}

int CFileStream::Commit() {
  if (!pending_.IsOpen()) return Close();
  // The pending file owns the descriptor from here on, so fd_ is cleared before Publish.
  fd_ = -1;
  return pending_.Publish(name_) == 0 ? 0 : -9;
}

int64_t CFileStream::Read(void* dst, size_t n) {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t got = ::read(fd_, dst, n);
    if (got >= 0) return got;
    // Interrupted reads are retried; any other failure closes the file, so later calls return -1.
    if (errno != EINTR) {
      Close();
      return -1;
    }
  }
}

int CFileStream::Write(const void* src, size_t n) {
  if (fd_ < 0) return -7;
  const char* p = static_cast<const char*>(src);
  while (n > 0) {
    ssize_t put = ::write(fd_, p, n);
    if (put < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, which keeps the loop from repeating forever.
    if (put <= 0) {
      Close();
      return -7;
    }
    p += put;
    n -= static_cast<size_t>(put);
  }
  return 0;
}

int CFileStream::Close() {
  if (pending_.IsOpen()) {
    pending_.Drop();
    fd_ = -1;
    return 0;
  }
  if (fd_ < 0) return 0;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? 0 : -9;
}

int64_t CFileStream::Size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

}  // namespace encoder
