/*
 * Keeps a shortcut as a symbolic link. Load reads where the link points. Save builds the new link
 * under a hidden temporary name beside the old one, then renames it over FileName, so the old link
 * is replaced in one step.
 */
#include "platform/core/shell_link.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "engine/core/replace_file.h"
#include "platform/core/raw_path.h"

namespace platform {

bool TPBShellLink::Load() {
  const QFileInfo info(FileName);
  if (!info.isSymLink()) return false;
  Target = info.symLinkTarget();
  return true;
}

bool TPBShellLink::Save() {
  if (FileName.isEmpty() || Target.isEmpty()) return false;
  const QFileInfo info(FileName);
  if (info.exists() && !info.isSymLink()) return false;
  const QByteArray link = PathBytes(FileName);
  const QByteArray tmp = PathBytes(info.path() + "/." + info.fileName() + ".new-link");
  ::unlink(tmp.constData());
  // symlink fails when its name already exists, which is why a leftover temporary link is unlinked
  // first.
  if (::symlink(PathBytes(Target).constData(), tmp.constData()) != 0) return false;
  if (!engine::ReplaceByRename(link.constData(), tmp.constData())) {
    ::unlink(tmp.constData());
    return false;
  }
  return true;
}

}  // namespace platform
