#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

class MountTable;

// The folder scanner: lists the files of a folder (and its subfolders when asked) whose names
// match a Windows file mask, without regard to case ("*.*" is every file, also one
// without a dot). Hidden files are those whose name starts with "."; read-only ones those the
// owner cannot write. Symbolic links to folders are not followed. The scan processes pending
// events between folders, so a Stop button stays alive.
class TFileScan {
 public:
  enum class AgeComp { LessOrEqual, Equal, GreaterOrEqual };

  QString Directory;
  QString FileSpecs = "*.*";   // one mask, or several separated by ";"
  bool IncSubDir = false;
  bool AppendItems = false;    // a scan adds to the list instead of replacing it
  bool IncludeHidden = true;
  bool IncludeReadOnly = true;
  // Scan every real file system instead of Directory: each one once, from its mount point,
  // without entering other mount points and without pseudo file systems (/proc, /sys, /dev).
  bool AllDrives = false;
  QString MountInfo = "/proc/self/mountinfo";  // where AllDrives finds the mounts
  int FileAge = -1;            // days; -1: no age test
  AgeComp FileAgeComp = AgeComp::LessOrEqual;

  std::function<void(const QString& folder)> OnFolder;  // the folder being scanned now

  // Runs the scan; answers the number of files in the list afterwards.
  int Execute();
  void Stop() { stop_ = true; }
  bool StopRequested() const { return stop_; }
  void ClearStop() { stop_ = false; }
  const QStringList& Files() const { return files_; }  // full paths, in scan order
  void Clear() { files_.clear(); }

  // Age in days as the scanner counts it: Trunc(today + 0.99999 - file time), so a file written
  // at any time today is 0 days old and one written yesterday 1.
  static int AgeInDays(const QDateTime& fileTime, const QDateTime& now);
  // Windows wildcard match without regard to case; "*.*" also matches names without a dot.
  static bool Matches(const QString& spec, const QString& name);

 private:
  void ScanFolder(const QString& folder, const QStringList& specs);
  const MountTable* mounts_ = nullptr;  // during an AllDrives scan
  QStringList files_;
  bool stop_ = false;
};

}  // namespace platform
