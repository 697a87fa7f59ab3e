#pragma once
// The desktop's recent documents: the freedesktop recently-used list,
// $XDG_DATA_HOME/recently-used.xbel, which GLib and Qt desktops read and write.
#include <QString>

namespace platform {

// Records that `application` (its name and the program started with "%u") used the file:
// a new bookmark (file:// address, added, modified and visited times, MIME type, the
// application's entry), or the existing one brought up to date and its count raised. Every other
// bookmark is kept; the list is replaced atomically. A list that cannot be read as XBEL is left
// alone (false).
bool AddToRecentDocuments(const QString& path, const QString& application, const QString& program);

// Where the list lives.
QString RecentDocumentsFile();

}  // namespace platform
