#include "engine/core/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "engine/core/file_mode.h"
#include "engine/core/replace_file.h"
#include "engine/core/safe_path.h"

namespace engine {

namespace {
std::atomic<PendingFileKind> g_kind{PendingFileKind::Anonymous};
// Linking by descriptor needs a capability before Linux 6.10; once refused, /proc names the
// file instead. Once neither works, the process stops making anonymous files.
std::atomic<bool> g_linkByProc{false};
std::atomic<bool> g_noLink{false};

int CloseChecked(int fd) {
  // Some file systems report a failed write-back only here.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}
}  // namespace

void SetPendingFileKindForTest(PendingFileKind kind) {
  g_kind = kind;
  g_noLink = false;
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this == &other) return *this;
  Drop();
  fd_ = std::exchange(other.fd_, -1);
  dir_ = std::move(other.dir_);
  temp_ = std::exchange(other.temp_, std::string());
  createdMode_ = std::exchange(other.createdMode_, std::nullopt);
  return *this;
}

bool PendingFile::Create(std::shared_ptr<const FolderHandle> folder, mode_t mode) {
  Drop();
  mode_ = mode & 0777;
  const int dir = folder->Fd();
  createdMode_.reset();
  // The mode the umask gave the new file, read back from it: asking the umask means setting it
  // for a moment, which other threads creating files at that moment would feel. Under a default
  // ACL the mode is always set, so there is nothing to read.
  const bool readMode = !folder->HasDefaultAcl();
  const auto opened = [&](int fd) {
    struct stat st;
    if (readMode && ::fstat(fd, &st) == 0) createdMode_ = st.st_mode & 07777;
    fd_ = fd;
    dir_ = std::move(folder);
    return true;
  };
  if (g_kind != PendingFileKind::Named && !g_noLink) {
    int fd = ::openat(dir, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, mode_);
    if (fd >= 0) return opened(fd);
    // Not offered by this file system (or kernel): a named temporary does the same job.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = MakerTaggedName(kSinkTempPrefix);
    int fd = ::openat(dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    temp_ = std::move(temp);
    return opened(fd);
  }
  errno = EEXIST;
  return false;
}

bool PendingFile::CreateIn(const std::string& path, mode_t mode, bool exact) {
  Drop();
  const int dir = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  if (!Create(std::make_shared<FolderHandle>(dir), mode)) return false;
  if (exact && !ApplyModeIfKept(fd_, mode & 0777)) {
    const int err = errno;
    Drop();
    errno = err;
    return false;
  }
  return true;
}

// Links the anonymous file to `name`: 0, EEXIST when the name is taken, else the errno.
int PendingFile::LinkAs(const char* name) {
  if (g_kind == PendingFileKind::UnlinkableAnonymous) return ENOENT;
  const int dir = dir_->Fd();
  if (!g_linkByProc) {
    if (::linkat(fd_, "", dir, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
    g_linkByProc = true;
  }
  char path[48];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd_);
  return ::linkat(AT_FDCWD, path, dir, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Links the anonymous file to a free temporary name, kept in temp_: 0, or the errno.
int PendingFile::LinkAside() {
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    std::string temp = MakerTaggedName(kSinkTempPrefix);
    err = LinkAs(temp.c_str());
    if (err == 0) temp_ = std::move(temp);
  }
  return err;
}

// Where `err` says the file's own name is taken, a free temporary name; where the file system
// cannot link an anonymous file at all, a named copy in its place. 0, or the errno.
int PendingFile::NameAside(int err) {
  if (err == EEXIST) err = LinkAside();
  if (err && err != EEXIST && g_kind != PendingFileKind::Named && temp_.empty() &&
      (err == ENOENT || err == EPERM || err == EACCES || err == EXDEV))
    err = CopyToNamed();
  return err;
}

// No way to link the anonymous file: its bytes go to a named temporary, which takes its place.
int PendingFile::CopyToNamed() {
  g_noLink = true;
  const int from = fd_;
  fd_ = -1;
  if (!Create(dir_, mode_)) {
    int err = errno;
    ::close(from);
    return err;
  }
  char buf[64 * 1024];
  int err = 0;
  for (off_t pos = 0; !err;) {
    ssize_t n = ::pread(from, buf, sizeof buf, pos);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : 0;
      break;
    }
    for (ssize_t done = 0; done < n && !err;) {
      ssize_t w = ::write(fd_, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) err = w < 0 ? errno : ENOSPC;
      else done += w;
    }
    pos += n;
  }
  struct stat st;
  if (!err && ::fstat(from, &st) == 0) {
    ::fchmod(fd_, st.st_mode & 0777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd_, times);
  }
  ::close(from);
  return err;
}

int PendingFile::Publish(const std::string& name) {
  if (fd_ < 0 || !dir_) return EBADF;
  const int dir = dir_->Fd();
  int err = 0;
  if (temp_.empty()) {
    err = LinkAs(name.c_str());
    if (err == 0) {
      err = CloseChecked(fd_);
      fd_ = -1;
      if (err) ::unlinkat(dir, name.c_str(), 0);
      dir_.reset();
      return err;
    }
    // The name is taken: the file gets a temporary name, renamed over the old one below.
    err = NameAside(err);
    if (err) {
      Drop();
      return err;
    }
  }
  err = CloseChecked(fd_);
  fd_ = -1;
  if (!err) err = RenameInFolder(dir, temp_, name);
  if (err) {
    Drop();
    return err;
  }
  temp_.clear();
  dir_.reset();
  return 0;
}

int PendingFile::PublishAside(std::string& name) {
  if (fd_ < 0 || !dir_) return EBADF;
  int err = temp_.empty() ? NameAside(EEXIST) : 0;
  if (!err) {
    err = CloseChecked(fd_);
    fd_ = -1;
  }
  if (err) {
    Drop();
    return err;
  }
  name = std::exchange(temp_, std::string());
  dir_.reset();
  return 0;
}

int PendingFile::PublishOver(const std::string& name, FileStamp& stamp) {
  if (fd_ < 0 || !dir_) return EBADF;
  const int dir = dir_->Fd();
  struct stat own;
  const bool known = ::fstat(fd_, &own) == 0;
  int err = 0;
  if (temp_.empty()) {
    // A free name is taken by linking the anonymous file to it: nothing there is replaced.
    err = stamp.exists ? EEXIST : LinkAs(name.c_str());
    if (err == 0) {
      err = CloseChecked(fd_);
      fd_ = -1;
      if (err) ::unlinkat(dir, name.c_str(), 0);
      dir_.reset();
      if (!err && known) stamp = StampOfStat(own);
      return err;
    }
    if (!stamp.exists && err == EEXIST) {
      Drop();
      return EEXIST;
    }
    // An existing archive: the new file gets a temporary name first, exchanged with it below.
    err = NameAside(err);
    if (err) {
      Drop();
      return err;
    }
  }
  struct stat named;
  const bool namedKnown = ::fstat(fd_, &named) == 0;
  err = CloseChecked(fd_);
  fd_ = -1;
  bool oldAtTemp = false;
  if (!err) err = PublishNamed(dir, temp_, dir, name, stamp, &oldAtTemp);
  if (oldAtTemp && err == 0) {
    // The old archive left the name for the new one: it is dropped, as a rename over it would.
    ::unlinkat(dir, temp_.c_str(), 0);
  }
  if (oldAtTemp || err == 0) temp_.clear();
  if (err) {
    Drop();
    return err;
  }
  dir_.reset();
  if (namedKnown) stamp = StampOfStat(named);
  return 0;
}

void PendingFile::Drop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (dir_ && !temp_.empty()) ::unlinkat(dir_->Fd(), temp_.c_str(), 0);
  dir_.reset();
  temp_.clear();
}

}  // namespace engine
