/*
 * Writes the whole buffer to a hidden temporary file beside the target, then renames it over the
 * target; any failed step removes the temporary and returns false.
 */
#include "platform/core/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "engine/core/file_mode.h"
#include "engine/core/replace_file.h"
#include "platform/core/raw_path.h"

namespace platform {

bool WriteFileAtomically(const QString& path, const QByteArray& data, unsigned newMode) {
  const QByteArray target = PathBytes(path);
  struct stat st{};
  // Only permission and special bits are kept; when stat fails (no file yet) newMode applies.
  const mode_t mode = ::stat(target.constData(), &st) == 0 ? (st.st_mode & 07777) : newMode;
  const QFileInfo info(path);
  QByteArray tmpl = PathBytes(info.path() + "/." + info.fileName() + ".XXXXXX");
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return false;
  bool ok = engine::ApplyModeIfKept(fd, mode);
  for (qsizetype done = 0; ok && done < data.size();) {
    const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
    if (n <= 0) ok = false;
    else done += n;
  }
  // Close runs even after a failed write, and a failed close fails the call.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = engine::ReplaceByRename(target.constData(), tmpl.constData());
  if (!ok) ::unlink(tmpl.constData());
  return ok;
}

}  // namespace platform
