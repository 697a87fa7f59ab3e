#include "platform/core/name_lookup.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QString FindFileNoCase(const QString& path) {
  const QFileInfo info(path);
  if (info.exists() || info.isSymLink()) return path;
  const QString name = info.fileName();
  if (name.isEmpty()) return QString();
  const QDir dir = info.dir();
  const QStringList entries =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& e : entries)
    if (e.compare(name, Qt::CaseInsensitive) == 0) return path.contains('/') ? dir.filePath(e) : e;
  return QString();
}

bool FileExistsNoCase(const QString& path) { return !FindFileNoCase(path).isEmpty(); }

}  // namespace platform
