/*
 * Implements the folder scan. Execute empties the list unless AppendItems is set, splits FileSpecs
 * on ";" (no masks at all means "*.*"), then hands either each mount root or the cleaned Directory
 * to the recursive ScanFolder. ScanFolder adds a folder's matching files before it descends into
 * its subfolders, so a parent's files come before its children's. The stop flag is checked after
 * pending events run and before each folder, so a Stop pressed in the UI ends the walk early.
 * mounts_ points at the local mount table only while an AllDrives walk runs.
 */
#include "platform/core/file_scan.h"
#include "platform/core/raw_path.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "engine/match/wildcard.h"
#include "platform/core/mount_table.h"

namespace platform {

bool TFileScan::Matches(const QString& spec, const QString& name) {
  const QString p = spec.trimmed().toCaseFolded();
  if (p == "*.*" || p == "*") return true;
  // Case is folded here, for every script; the matcher then compares exactly.
  return engine::WildcardMatch(platform::PathStdString(name.toCaseFolded()), platform::PathStdString(p), true);
}

int TFileScan::AgeInDays(const QDateTime& fileTime, const QDateTime& now) {
  const QDateTime today(now.date(), QTime(0, 0));
  // Worked numbers at 15:00: a file from 10:00 today gives days ≈ +0.417, so trunc(0.583) = 0; one
  // from 10:00 yesterday gives days ≈ −0.583, so trunc(1.583) = 1; a file dated 10:00 tomorrow
  // gives trunc(−0.417) = 0.
  const double days = today.msecsTo(fileTime) / 86400000.0;  // file time in days from today 00:00
  return int(std::trunc(0.99999 - days));
}

int TFileScan::Execute() {
  if (!AppendItems) files_.clear();
  QStringList specs = FileSpecs.split(';', Qt::SkipEmptyParts);
  if (specs.isEmpty()) specs << "*.*";
  if (AllDrives) {
    const MountTable table(MountInfo);
    // The pointer refers to a stack object; it is cleared again before the table goes out of
    // scope.
    mounts_ = &table;
    for (const QString& root : table.WalkRoots()) {
      if (stop_) break;
      ScanFolder(root, specs);
    }
    mounts_ = nullptr;
  } else if (!Directory.isEmpty()) {
    ScanFolder(QDir::cleanPath(Directory), specs);
  }
  return int(files_.size());
}

void TFileScan::ScanFolder(const QString& folder, const QStringList& specs) {
  if (OnFolder) OnFolder(folder);
  // Lets a Stop handler run; the flag is checked right after.
  QCoreApplication::processEvents();
  if (stop_) return;
  const QDir dir(folder);
  const QDateTime now = QDateTime::currentDateTime();
  const QFileInfoList entries =
      dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& f : entries) {
    if (!IncludeHidden && f.fileName().startsWith('.')) continue;
    if (!IncludeReadOnly && !f.isWritable()) continue;
    // A file counts when any one of the masks matches its name.
    if (std::none_of(specs.begin(), specs.end(), [&](const QString& s) { return Matches(s, f.fileName()); })) continue;
    if (FileAge >= 0) {
      const int age = AgeInDays(f.lastModified(), now);
      const bool ok = FileAgeComp == AgeComp::LessOrEqual ? age <= FileAge
                      : FileAgeComp == AgeComp::Equal     ? age == FileAge
                                                          : age >= FileAge;
      if (!ok) continue;
    }
    files_ << f.filePath();
  }
  if (!IncSubDir) return;
  const QFileInfoList subs = dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& d : subs) {
    if (stop_) return;
    // Links to folders are skipped so the walk cannot loop or leave the tree.
    if (d.isSymLink()) continue;
    if (mounts_ && mounts_->IsMountPoint(d.filePath())) continue;  // walked from its own root
    if (!IncludeHidden && d.fileName().startsWith('.')) continue;
    ScanFolder(d.filePath(), specs);
  }
}

}  // namespace platform
