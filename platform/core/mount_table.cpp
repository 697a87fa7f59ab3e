#include "platform/core/mount_table.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>

namespace platform {

namespace {

bool Within(const QString& path, const QString& folder) {
  return folder == "/" || path == folder || path.startsWith(folder + "/");
}

}  // namespace

MountTable::MountTable(const QString& mountInfo) {
  QFile f(mountInfo);
  if (!f.open(QIODevice::ReadOnly)) return;
  // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype dash = fields.indexOf("-");
    if (fields.size() < 5 || dash < 5 || dash + 1 >= fields.size()) continue;
    Mount m;
    m.device = QString::fromLatin1(fields[2]);
    m.fsRoot = QDir::cleanPath(UnescapeMountField(fields[3]));
    m.mountPoint = QDir::cleanPath(UnescapeMountField(fields[4]));
    m.type = QString::fromLatin1(fields[dash + 1]);
    // A later mount on the same point hides the earlier one.
    std::erase_if(mounts_, [&](const Mount& o) { return o.mountPoint == m.mountPoint; });
    mounts_.push_back(m);
  }
}

bool MountTable::IsPseudo(const QString& type) {
  static const QSet<QString> pseudo = {
      "proc",     "sysfs",   "devtmpfs",  "devpts",     "cgroup",   "cgroup2",   "securityfs", "debugfs",
      "tracefs",  "pstore",  "bpf",       "configfs",   "fusectl",  "mqueue",    "hugetlbfs",  "autofs",
      "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",  "selinuxfs", "ramfs",    "nfsd",       "fuse.gvfsd-fuse",
      "fuse.portal", "binder"};
  return pseudo.contains(type);
}

std::vector<QString> MountTable::WalkRoots() const {
  std::vector<const Mount*> real;
  for (const Mount& m : mounts_)
    if (!IsPseudo(m.type)) real.push_back(&m);
  // Wider views of a file system first, so that a bind of one of its folders is known to be
  // covered; then by mount point for a stable order.
  std::stable_sort(real.begin(), real.end(), [](const Mount* a, const Mount* b) {
    if (a->fsRoot.size() != b->fsRoot.size()) return a->fsRoot.size() < b->fsRoot.size();
    return a->mountPoint < b->mountPoint;
  });
  std::vector<const Mount*> taken;
  std::vector<QString> roots;
  for (const Mount* m : real) {
    const bool covered = std::any_of(taken.begin(), taken.end(), [&](const Mount* t) {
      return t->device == m->device && Within(m->fsRoot, t->fsRoot);
    });
    // Under a pseudo file system (a tmpfs under /dev is a device's business) nothing is walked.
    const bool underPseudo = std::any_of(mounts_.begin(), mounts_.end(), [&](const Mount& p) {
      return IsPseudo(p.type) && p.mountPoint != "/" && Within(m->mountPoint, p.mountPoint);
    });
    if (covered || underPseudo) continue;
    taken.push_back(m);
    roots.push_back(m->mountPoint);
  }
  std::sort(roots.begin(), roots.end());
  return roots;
}

bool MountTable::IsMountPoint(const QString& folder) const {
  const QString f = QDir::cleanPath(folder);
  return std::any_of(mounts_.begin(), mounts_.end(), [&](const Mount& m) { return m.mountPoint == f; });
}

// Mount tables escape blanks, tabs, newlines and backslashes as octal "\\ooo".
QString UnescapeMountField(const QByteArray& field) {
  QByteArray out;
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      bool ok = false;
      const int v = field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        out += char(v);
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return QFile::decodeName(out);
}

}  // namespace platform
