/*
 * Reads a mount table, keeps the volumes mounted under user media folders, and gives each a drive
 * letter that the settings store remembers. Refresh rebuilds the mounted list and the list of
 * every letter given out from the table and the store; the lookups only read those two lists, so
 * they show the state of the last Refresh, which the constructor runs once.
 */
#include "platform/core/drive_map.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "platform/core/mount_table.h"
#include "platform/core/settings_file.h"
#include "platform/core/settings_store.h"
#include "platform/core/work_folders.h"

namespace platform {

namespace {

const QString kDrivesKey = "\\Software\\Parcelon\\Drives";

// The base folder itself is no volume: "/mnt/" alone fails the length test.
bool IsUserVolume(const QString& mountPoint) {
  for (const char* base : {"/media/", "/run/media/", "/mnt/"})
    if (mountPoint.startsWith(QLatin1String(base)) && mountPoint.size() > qsizetype(strlen(base))) return true;
  return false;
}

// Only the first character counts: "d", "D:\" and "d:/x" all give "D:"; an empty name or one not
// starting with a letter gives "".
QString NormalLetter(const QString& letter) {
  return letter.isEmpty() || !letter[0].isLetter() ? QString() : QString(letter[0].toUpper()) + ":";
}

}  // namespace

DriveMap::DriveMap(const QString& mountTable) : table_(mountTable) { Refresh(); }

void DriveMap::Refresh() {
  struct Mount {
    QString root;
    bool optical;
  };
  std::vector<Mount> mounts;
  QFile f(table_);
  if (f.open(QIODevice::ReadOnly)) {
    // Each line's first three fields are device, mount point and type; a root mounted twice keeps
    // the first line's device and type.
    for (const QByteArray& line : f.readAll().split('\n')) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      if (fields.size() < 3) continue;
      const QString device = UnescapeMountField(fields[0]);
      const QString root = QDir::cleanPath(UnescapeMountField(fields[1]));
      const QString type = QString::fromLatin1(fields[2]);
      if (!IsUserVolume(root)) continue;
      if (std::any_of(mounts.begin(), mounts.end(), [&](const Mount& m) { return m.root == root; })) continue;
      mounts.push_back({root, type == "iso9660" || type == "udf" || device.startsWith("/dev/sr")});
    }
  }

  // Letters already given out, then new ones for volumes seen for the first time.
  TRegistry reg;
  std::vector<std::pair<QString, QString>> known;  // letter, root
  // Stored values whose names are no letter, or that hold no string, are ignored.
  if (reg.OpenKeyReadOnly(kDrivesKey))
    for (const QString& name : reg.GetValueNames())
      if (!NormalLetter(name).isEmpty() && reg.GetDataType(name) == TRegDataType::rdString)
        known.emplace_back(NormalLetter(name), reg.ReadString(name));
  // The first letter stored for a root wins when several hold it.
  auto letterOf = [&](const QString& root) {
    for (const auto& [l, r] : known)
      if (r == root) return l;
    return QString();
  };
  std::vector<std::pair<QString, QString>> added;
  for (const Mount& m : mounts) {
    if (!letterOf(m.root).isEmpty()) continue;
    // A new volume takes the lowest letter from D: to Z: that no stored or just-given volume
    // holds, so two new volumes in one refresh get different letters; with all of them taken the
    // volume gets none and is not listed.
    for (char c = 'D'; c <= 'Z'; ++c) {
      const QString l = QString(QChar(c)) + ":";
      if (std::none_of(known.begin(), known.end(), [&](const auto& k) { return k.first == l; })) {
        known.emplace_back(l, m.root);
        added.emplace_back(l, m.root);
        break;
      }
    }
  }
  if (!added.empty()) {
    try {
      settings::Batch batch;
      TRegistry w;
      if (w.OpenKey(kDrivesKey, true))
        for (const auto& [l, r] : added) w.WriteString(l, r);
    } catch (const ERegistryException&) {
      // Letters not remembered are given again next time, in the same order of sight.
    }
  }

  known_ = known;
  drives_.clear();
  // C: stays first; the sort below starts after it.
  drives_.push_back({"C:", "/", false});
  for (const Mount& m : mounts)
    if (const QString l = letterOf(m.root); !l.isEmpty()) drives_.push_back({l, m.root, m.optical});
  std::sort(drives_.begin() + 1, drives_.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
}

QString DriveMap::RootOf(const QString& letter) const {
  const QString l = NormalLetter(letter);
  for (const Drive& d : drives_)
    if (d.letter == l) return d.root;
  return QString();
}

QString DriveMap::KnownRootOf(const QString& letter) const {
  const QString l = NormalLetter(letter);
  if (l == "C:") return "/";
  for (const auto& [known, root] : known_)
    if (known == l) return root;
  return QString();
}

bool DriveMap::IsOptical(const QString& letter) const {
  const QString l = NormalLetter(letter);
  for (const Drive& d : drives_)
    if (d.letter == l) return d.optical;
  return false;
}

QString DriveMap::LetterOf(const QString& path) const {
  const QString p = QDir::cleanPath(path);
  // C: is the fallback; a longer matching root wins, e.g. /media/u/stick/a under roots /media/u
  // and /media/u/stick gives the stick's letter.
  const Drive* best = &drives_.front();
  for (const Drive& d : drives_) {
    if (d.root == "/") continue;
    if ((p == d.root || p.startsWith(d.root + "/")) && d.root.size() > best->root.size()) best = &d;
  }
  return best->letter;
}

QString DriveMap::ToNative(const QString& windowsPath) const {
  // Trace: "D:\Backup\x.zip" with D: at /media/u/stick gives "/media/u/stick/Backup/x.zip"; "C:\a"
  // gives "/a". A letter only remembered, not mounted now, gives "".
  if (windowsPath.size() < 2 || windowsPath[1] != ':' || !windowsPath[0].isLetter()) return windowsPath;
  const QString root = RootOf(windowsPath.left(2));
  if (root.isEmpty()) return QString();
  QString rest = windowsPath.mid(2);
  rest.replace('\\', '/');
  while (rest.startsWith('/')) rest.remove(0, 1);
  if (rest.isEmpty()) return root;
  return root == "/" ? "/" + rest : root + "/" + rest;
}

QString WorkingFolderForDriveRoot() { return HomeFolder(); }

}  // namespace platform
