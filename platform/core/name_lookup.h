#pragma once
#include <QString>
#include <QStringList>

namespace platform {

// Windows names are case-insensitive, and the system derives names and looks for them (volumes
// ".A01", definition files, stubs, ".ZIP"). The exact name is tried first, then a name in the
// same folder that differs only in case (the first in sorted order when several do). Answers
// the name found, or "" when there is none. Only the file-name part is matched loosely.
// The exact name is looked up alone; the folder is read only when it is missing.
QString FindFileNoCase(const QString& path);

// FindFileNoCase over several names of one folder, in order (the first name found, in its own
// spelling or in another case, wins), the folder read at most once for all of them.
QString FindFirstFileNoCase(const QStringList& paths);

// FindFileNoCase(path) is not "".
bool FileExistsNoCase(const QString& path);

}  // namespace platform
