#pragma once
#include <QString>

namespace platform {

// Windows names are case-insensitive, and the system derives names and looks for them (volumes
// ".A01", definition files, stubs, ".ZIP"). The exact name is tried first, then a name in the
// same folder that differs only in case (the first in sorted order when several do). Answers
// the name found, or "" when there is none. Only the file-name part is matched loosely.
QString FindFileNoCase(const QString& path);

// FindFileNoCase(path) is not "".
bool FileExistsNoCase(const QString& path);

}  // namespace platform
