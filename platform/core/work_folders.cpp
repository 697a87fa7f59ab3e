/*
 * Builds the program's work-folder paths from environment variables, creates them with owner-only
 * permissions, hides the Pnq folder through the favourites folder's ".hidden" list, and empties
 * Temp. WorkFolderPaths only builds strings. EnsureWorkFolders creates work, temp, favorites and
 * then pnq, and MakePrivateFolder creates any missing parents. EmptyTempFolderTree acts only on
 * the Temp path that WorkFolderPaths gives, sending clip-folder files to the trash before each
 * top-level entry is removed.
 */
#include "platform/core/work_folders.h"
#include "platform/core/raw_path.h"

#include "platform/core/file_operation.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace platform {

QString WindowsFolder() {
  QString dir = qEnvironmentVariable("PARCELON_HOME");
  // PARCELON_HOME wins even when XDG_DATA_HOME is set; cleanPath turns "/a//b/" into "/a/b".
  if (!dir.isEmpty()) return QDir::cleanPath(dir);
  dir = qEnvironmentVariable("XDG_DATA_HOME");
  if (dir.isEmpty()) dir = QDir::homePath() + "/.local/share";
  return QDir::cleanPath(dir);
}

QString HomeFolder() { return QDir::homePath(); }

WorkFolders WorkFolderPaths() {
  WorkFolders f;
  f.work = WindowsFolder() + "/ParcelonFolder";
  f.temp = f.work + "/Temp";
  f.favorites = f.work + "/Favorits";
  f.pnq = f.favorites + "/Pnq";
  return f;
}

bool MakePrivateFolder(const QString& path, bool* created) {
  if (created) *created = false;
  // An existing folder succeeds as it is: its mode is not changed and created stays false.
  if (QFileInfo(path).isDir()) return true;
  const QString parent = QFileInfo(path).path();
  // The recursion stops at the root, whose path is itself. Parents are created without being
  // reported through created.
  if (parent != path && !QFileInfo(parent).isDir() && !MakePrivateFolder(parent)) return false;
  // A failed mkdir still succeeds when the folder exists afterwards, for example when another
  // process made it first.
  if (::mkdir(platform::PathBytes(path).constData(), 0700) != 0) return QFileInfo(path).isDir();
  if (created) *created = true;
  return true;
}

bool HideInFolder(const QString& folder, const QString& name) {
  QFile f(folder + "/.hidden");
  if (f.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    // This is an exact whole-line match, so a line like "Pnq\r" does not count as a match.
    if (lines.contains(platform::PathBytes(name))) return true;
  }
  // Append mode creates ".hidden" when it is missing.
  if (!f.open(QIODevice::Append)) return false;
  if (f.size() > 0) {
    // keep an existing last line whole
    QFile r(f.fileName());
    // Without this, an old last line "a" followed by "Pnq" would become "aPnq".
    if (r.open(QIODevice::ReadOnly) && r.seek(r.size() - 1) && r.read(1) != "\n") f.write("\n");
  }
  f.write(platform::PathBytes(name) + "\n");
  return f.error() == QFile::NoError;
}

bool EnsureWorkFolders(WorkFolders* out) {
  const WorkFolders f = WorkFolderPaths();
  if (out) *out = f;
  bool pnqCreated = false;
  if (!MakePrivateFolder(f.work) || !MakePrivateFolder(f.temp) || !MakePrivateFolder(f.favorites) ||
      !MakePrivateFolder(f.pnq, &pnqCreated))
    return false;
  // Only a newly created Pnq is hidden, and a failure to hide it does not fail the call.
  if (pnqCreated) HideInFolder(f.favorites, "Pnq");
  return true;
}

namespace {

// A clip folder's files go to the trash; true when none is left in it.
bool TrashClipFolder(const std::filesystem::path& folder) {
  FileOperation trash;
  trash.op = FileOpCode::Delete;
  trash.flags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    std::error_code kind;
    // is_regular_file follows links, so the is_symlink test keeps links to files out of the trash
    // list.
    if (entry.is_regular_file(kind) && !entry.is_symlink(kind))
      trash.from << QFile::decodeName(QByteArray::fromStdString(entry.path().string()));
  }
  if (ec) return false;
  // A clip folder holding no regular files counts as emptied.
  return trash.from.isEmpty() || RunFileOperation(trash).ok;
}

bool IsClipFolder(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  // rfind at position 0 is a prefix test. A link named ".clip-…" is not a clip folder, so only the
  // link itself is removed.
  return entry.path().filename().string().rfind(kClipFolderPrefix, 0) == 0 && !entry.is_symlink(ec) &&
         entry.is_directory(ec);
}

}  // namespace

int EmptyTempFolderTree(const QString& temp) {
  const QString own = WorkFolderPaths().temp;
  const QFileInfo info(own);
  // A trailing "/" on temp still matches, since own is already clean. Otherwise 0 is returned.
  if (temp.isEmpty() || QDir::cleanPath(temp) != own || info.isSymLink() || !info.isDir()) return 0;
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(platform::PathStdString(own), ec)) {
    std::error_code gone;
    // Entries cut and never pasted exist nowhere else: they are never simply deleted.
    if (IsClipFolder(entry) && !TrashClipFolder(entry.path())) continue;
    // remove_all takes a link itself away and never descends through one.
    if (std::filesystem::remove_all(entry.path(), gone) > 0 && !gone) ++removed;
  }
  return removed;
}

}  // namespace platform
