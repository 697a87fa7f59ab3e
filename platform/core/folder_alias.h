#pragma once
// Qt's folder model reads folders only through paths it can write as UTF-8: a folder whose path
// holds bytes that are not UTF-8 (platform/core/raw_path.h) would show another folder's files, or
// none. Such a folder is handed to the model under an alias, the process's own name for an open
// handle of it ("/proc/self/fd/N", plain ASCII, leading to the folder itself); paths read through
// the alias turn back into the real path before they go anywhere else.
#include <QString>

namespace platform {

// The path under which Qt's folder model can read the folder: the folder itself when its path is
// UTF-8 (or it cannot be opened), else its alias.
QString FolderAlias(const QString& folder);
// The path with a leading alias replaced by its folder's real path.
QString RealPathOf(const QString& path);

}  // namespace platform
