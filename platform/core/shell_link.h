#pragma once
#include <QString>

namespace platform {

// A shell shortcut (".LNK") kept as a symbolic link with the system's name: FileName is the
// link, Target what it points to. WorkingDir, Description and HotKey are accepted for the
// callers' sake but a symbolic link cannot hold them.
class TPBShellLink {
 public:
  QString FileName;
  QString Target;
  QString WorkingDir;
  QString Description;
  QString HotKey;

  // Reads Target from the link FileName; false when it is no symbolic link.
  bool Load();
  // Writes the link FileName -> Target, replacing an existing link atomically; never replaces
  // a file or folder that is not a link. False on failure.
  bool Save();
  void Clear() { *this = TPBShellLink(); }
};

}  // namespace platform
