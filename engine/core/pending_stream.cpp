#include "engine/core/pending_stream.h"

#include "engine/core/replace_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/core/path_parts.h"
#include "engine/core/replace_file.h"

namespace engine {

bool PendingStream::Create(const std::string& folder, mode_t mode, bool exact) {
  Drop();
  if (!file_.CreateIn(folder, mode, exact)) return false;
  const int fd = ::fcntl(file_.Fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0 || !AdoptDescriptor(fd)) {
    const int err = errno;
    file_.Drop();
    errno = err;
    return false;
  }
  folder_ = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  return true;
}

bool PendingStream::Publish(const std::string& target) {
  try {
    Close();
  } catch (...) {
    file_.Drop();
    throw;
  }
  const std::string targetFolder = FolderOf(target);
  int err;
  if (targetFolder == folder_ || (targetFolder.empty() && folder_ == "./")) {
    // A job's archive that someone else replaced since the job read it stays theirs.
    if (!ReplaceAllowed(target)) {
      file_.Drop();
      errno = EBUSY;
      return false;
    }
    err = file_.Publish(NameOf(target));
    if (!err) ReplaceDone(target);
  } else {
    // Built in another folder: named there, then moved over the target.
    std::string aside;
    err = file_.PublishAside(aside);
    if (!err && !ReplaceByRename(target, folder_ + aside)) {
      err = errno ? errno : EIO;
      ::unlink((folder_ + aside).c_str());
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
