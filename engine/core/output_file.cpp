/*
 * Writes one entry's bytes through a 1 MiB buffer into a temporary file beside the target, keeping
 * a running CRC and a byte limit, and renames the file over the target only in Commit. Create
 * comes first, SetCrc and SetLimit shape Write, and Commit or Abort ends the file; the destructor
 * aborts anything uncommitted.
 */
#include "engine/core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/crc.h"

namespace engine {

namespace {
constexpr size_t kOutBuffer = 1 << 20;
}

bool OutputFile::Create(const std::string& path) {
  Abort();
  namespace fs = std::filesystem;
  fs::path p(path);
  std::error_code ec;
  fs::path dir = p.parent_path();
  if (!dir.empty()) {
    fs::create_directories(dir, ec);
    // Errors from create_directories are ignored; only whether a folder exists afterwards decides.
    if (!fs::is_directory(dir, ec)) return false;
  }
  std::string pattern = (dir.empty() ? std::string(".") : dir.string()) + "/.parcelon-XXXXXX";
  std::vector<char> tmpl(pattern.begin(), pattern.end());
  tmpl.push_back('\0');
  // mkostemp replaces the six X's with a unique suffix and opens the file exclusively.
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return false;
  fd_ = fd;
  temp_ = tmpl.data();
  path_ = path;
  buf_.resize(kOutBuffer);
  used_ = 0;
  written_ = 0;
  // Resets the running CRC when the object is reused for another entry.
  if (crcKind_ != CrcKind::None) SetCrc(crcKind_);
  return true;
}

bool OutputFile::Flush() {
  size_t off = 0;
  while (off < used_) {
    ssize_t r = ::write(fd_, buf_.data() + off, used_ - off);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    off += static_cast<size_t>(r);
  }
  used_ = 0;
  return true;
}

void OutputFile::Write(const uint8_t* src, size_t n) {
  if (fd_ < 0) throw E_RAISE(msg::WriteError);
  // The subtraction cannot overflow, even with the default UINT64_MAX limit: with limit 10,
  // written 8 and n 5, two bytes are kept and the limit error is raised.
  bool over = n > limit_ - written_;
  if (over) n = static_cast<size_t>(limit_ - written_);
  if (crcKind_ == CrcKind::Crc32)
    Crc32Buffer(src, static_cast<ptrdiff_t>(n), crc_);
  else if (crcKind_ == CrcKind::Crc16)
    Crc16Buffer(src, static_cast<ptrdiff_t>(n), crc_);
  written_ += n;
  while (n > 0) {
    size_t k = std::min(n, buf_.size() - used_);
    std::memcpy(buf_.data() + used_, src, k);
    used_ += k;
    src += k;
    n -= k;
    // A full buffer is flushed before more is copied; a partial one waits for Commit.
    if (used_ == buf_.size() && !Flush()) throw E_RAISE(msg::WriteError);
  }
  if (OnWritten) OnWritten(written_);
  if (over) throw E_RAISE(limitError_);
}

bool OutputFile::Commit(std::optional<int64_t> mtime, std::optional<mode_t> mode) {
  if (fd_ < 0) return false;
  bool ok = Flush();
  if (ok && mode) ok = ::fchmod(fd_, *mode & 07777) == 0;
  if (!mode) {
    // mkstemp makes 0600; give the file what the user's umask allows for a new file.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
  if (ok && mtime) {
    struct timespec ts[2];
    ts[0].tv_sec = *mtime;
    ts[0].tv_nsec = 0;
    ts[1] = ts[0];
    ::futimens(fd_, ts);  // a file system without times still keeps the data
  }
  // The close runs even after a failed step, so the descriptor never leaks, and a failed close
  // also stops the rename.
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  if (ok && ::rename(temp_.c_str(), path_.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

void OutputFile::Abort() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace engine
