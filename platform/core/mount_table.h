#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

namespace platform {

// The mounts of this process's namespace, as /proc/self/mountinfo lists them. "All drives" means
// every real file system once: pseudo file systems (proc, sysfs, devtmpfs ...) are left out, and
// a bind mount whose files are already reachable through another listed mount of the same file
// system is left out too.
struct Mount {
  QString device;      // "major:minor"
  QString fsRoot;      // the folder of the file system that is mounted ("/" for the whole)
  QString mountPoint;  // where it is mounted
  QString type;        // file-system type
};

class MountTable {
 public:
  // mountInfo: a file in the format of /proc/self/mountinfo (tests give their own).
  explicit MountTable(const QString& mountInfo = "/proc/self/mountinfo");

  const std::vector<Mount>& Mounts() const { return mounts_; }
  // The mount points to walk for "All drives", each file system's files reached once; walks
  // never enter another mount point (see IsMountPoint).
  std::vector<QString> WalkRoots() const;
  // Whether a folder is the mount point of a listed mount (walks stop there).
  bool IsMountPoint(const QString& folder) const;
  static bool IsPseudo(const QString& type);

 private:
  std::vector<Mount> mounts_;
};

// A field of a mount table with its octal escapes ("\\040" for a blank) undone.
QString UnescapeMountField(const QByteArray& field);

}  // namespace platform
