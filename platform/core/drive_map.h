#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

// Drive letters exist only here. "C:" is "/"; every other mounted volume that a user plugs in
// (mounts under /media, /run/media and /mnt: USB sticks, optical discs, card readers) gets "D:",
// "E:" ... in the order it was first seen, and keeps its letter in the settings store
// (HKEY_CURRENT_USER "\Software\Parcelon\Drives", value = letter, data = mount root) across
// starts. A volume that is not mounted now is not listed but keeps its letter.
class DriveMap {
 public:
  struct Drive {
    QString letter;  // "C:"
    QString root;    // mount root, "/" for C:
    bool optical = false;
  };

  // mountTable: a file in the format of /proc/self/mounts (tests give their own).
  explicit DriveMap(const QString& mountTable = "/proc/self/mounts");
  void Refresh();

  const std::vector<Drive>& Drives() const { return drives_; }  // C: first, then by letter
  // The mount root of a letter ("D:", "d", "D:\" all work); "" when the letter is not mounted.
  QString RootOf(const QString& letter) const;
  // The mount root a letter stands for, mounted now or only remembered; "/" for C:, "" for a
  // letter never given out.
  QString KnownRootOf(const QString& letter) const;
  bool IsOptical(const QString& letter) const;
  // The letter of the volume that holds path: the longest mount root that contains it.
  QString LetterOf(const QString& path) const;
  // "D:\Backup\x.zip" (or with "/") to its place on disk; "" for an unknown letter. A path
  // without a drive letter is returned as it is.
  QString ToNative(const QString& windowsPath) const;

 private:
  QString table_;
  std::vector<Drive> drives_;
  std::vector<std::pair<QString, QString>> known_;  // letter, root: every letter given out
};

// Where work meant for a drive root goes (temporary archives, the current folder): the user's
// home folder, since a volume's root is rarely writable.
QString WorkingFolderForDriveRoot();

}  // namespace platform
