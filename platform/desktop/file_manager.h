#pragma once
#include <QStringList>

namespace platform {

// The desktop's file manager through its D-Bus interface (org.freedesktop.FileManager1): the
// properties window of files and folders, and folders opened in a window. Only a file manager
// that is already running on the session bus is asked (none is started); false when none
// answered, so that the caller can fall back to its own.
bool FileManagerShowItemProperties(const QStringList& paths);
bool FileManagerShowFolders(const QStringList& folders);

}  // namespace platform
