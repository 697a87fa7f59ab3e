/*
 * Builds a new archive through a FileStream over a duplicate of a PendingFile's descriptor.
 * Publish then puts the file in place of a target path, but only while the target still shows the
 * expected stamp. A target in another folder is first named in the build folder and then moved;
 * when the move crosses file systems, the file is copied beside the target instead.
 */
#include "engine/core/pending_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/core/path_parts.h"
#include "engine/core/replace_file.h"

namespace engine {

bool PendingStream::Create(const std::string& folder, mode_t mode, bool exact) {
  Drop();
  if (!file_.CreateIn(folder, mode, exact)) return false;
  // The duplicate lets the stream close its own descriptor in Publish while the PendingFile keeps
  // the file open to link or rename it.
  const int fd = ::fcntl(file_.Fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0 || !AdoptDescriptor(fd)) {
    const int err = errno;
    file_.Drop();
    errno = err;
    return false;
  }
  // The trailing "/" lets Publish compare this folder directly with FolderOf's result, which ends
  // in one too.
  folder_ = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  return true;
}

namespace {

int CopyBeside(const std::string& built, const std::string& target, FileStamp& stamp) {
  const int in = ::open(built.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st;
  PendingFile copy;
  if (::fstat(in, &st) != 0 || !copy.CreateIn(FolderOf(target), st.st_mode & 0777, true)) {
    // Falls back to EIO when errno reports nothing.
    const int err = errno ? errno : EIO;
    ::close(in);
    return err;
  }
  char buf[64 * 1024];
  int err = 0;
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : 0;
      break;
    }
    for (ssize_t done = 0; done < n && !err;) {
      const ssize_t w = ::write(copy.Fd(), buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) err = w < 0 ? errno : ENOSPC;
      else done += w;
    }
    if (err) break;
  }
  ::close(in);
  if (err) return err;
  return copy.PublishOver(NameOf(target), stamp);
}

}  // namespace

bool PendingStream::Publish(const std::string& target, FileStamp& stamp) {
  try {
    Close();
  } catch (...) {
    file_.Drop();
    throw;
  }
  const std::string targetFolder = FolderOf(target);
  int err;
  // A bare "a.zip" has folder "", which matches a stream created in "" or in ".".
  if (targetFolder == folder_ || (targetFolder.empty() && folder_ == "./")) {
    err = file_.PublishOver(NameOf(target), stamp);
  } else {
    // Built in another folder: named there, then moved to the target (same file system only).
    std::string aside;
    err = file_.PublishAside(aside);
    if (!err) {
      const std::string built = folder_ + aside;
      struct stat own;
      const bool known = ::stat(built.c_str(), &own) == 0;
      bool oldAtFrom = false;
      err = PublishNamed(AT_FDCWD, built, AT_FDCWD, target, stamp, &oldAtFrom);
      if (err == EXDEV) {
        // Another file system: copied into a new file beside the target, which takes its place.
        err = CopyBeside(built, target, stamp);
        ::unlink(built.c_str());
        errno = err;
        return err == 0;
      }
      // Where PublishNamed left the old archive at the built name, it is removed on success; on
      // failure, the built file is removed unless the old archive now sits there.
      if (oldAtFrom && err == 0) ::unlink(built.c_str());
      if (!oldAtFrom && err) ::unlink(built.c_str());
      if (!err && known) stamp = StampOfStat(own);
    }
  }
  errno = err;
  return err == 0;
}

void PendingStream::Drop() {
  Discard();
  file_.Drop();
}

}  // namespace engine
