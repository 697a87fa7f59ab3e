#include "platform/core/file_operation.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "engine/core/file_mode.h"
#include "engine/core/replace_file.h"
#include "platform/core/file_scan.h"
#include "platform/core/raw_path.h"
#include "platform/core/ui_service.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

fs::path P(const QString& s) { return fs::path(PathStdString(s)); }

bool Exists(const QString& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(P(path), ec));
}

bool IsRealDir(const QString& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(P(path), ec));
}

// Sources with their wildcards expanded; a name without wildcards stays as it is.
QStringList Expand(const QStringList& from, bool filesOnly) {
  QStringList out;
  for (const QString& item : from) {
    const QFileInfo info(item);
    const QString name = info.fileName();
    if (!name.contains('*') && !name.contains('?')) {
      out << item;
      continue;
    }
    QDir::Filters filter = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (!filesOnly) filter |= QDir::Dirs;
    const QDir dir = info.dir();
    for (const QString& e : dir.entryList(filter, QDir::Name))
      if (TFileScan::Matches(name, e)) out << dir.filePath(e);
  }
  return out;
}

FileOperationProgressMaker& ProgressMaker() {
  static FileOperationProgressMaker maker = nullptr;
  return maker;
}

// The progress window, shown when the operation is not silent and takes a moment.
class Progress {
 public:
  Progress(const FileOperation& op, int total) {
    // Silent, or a program without windows (a command-line driver).
    const QCoreApplication* app = QCoreApplication::instance();
    if (op.flags & FOF_SILENT || !app || !app->inherits("QApplication") || !ProgressMaker()) return;
    window_ = ProgressMaker()(op, total);
  }
  // False when the user pressed Cancel.
  bool Step(int done, const QString& name) {
    if (window_) return window_->Step(done, name);
    QCoreApplication::processEvents();
    return true;
  }

 private:
  std::unique_ptr<FileOperationProgress> window_;
};

// The bytes, mode and modification time of the file at `from`, into the new file open as `out`.
// Where the destination keeps no modes (FAT) the copy keeps the data all the same, which
// std::filesystem::copy_file refuses to do.
bool CopyContents(const fs::path& from, int out) {
  // Not blocking on a pipe: only a plain file is copied.
  const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
  char buf[64 * 1024];
  while (ok) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out, buf + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      done += w > 0 ? w : 0;
    }
  }
  ::close(in);
  if (!ok || !engine::ApplyModeIfKept(out, st.st_mode & 07777)) return false;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out, times);  // a file system without times still keeps the data
  return true;
}

// Copies one file (or link) to dst through a temporary file in the destination folder, so a
// failed copy never damages a file already there. Keeps permissions and modification time.
bool CopyFileSafely(const QString& src, const QString& dst) {
  std::error_code ec;
  const fs::path s = P(src), d = P(dst);
  if (fs::is_symlink(fs::symlink_status(s, ec))) {
    const fs::path tmp = d.parent_path() / ("." + d.filename().string() + ".part-link");
    fs::remove(tmp, ec);
    fs::copy_symlink(s, tmp, ec);
    if (ec) return false;
    if (engine::ReplaceByRename(d.string(), tmp.string())) return true;
    fs::remove(tmp, ec);
    return false;
  }
  QByteArray tmpl = PathBytes(QFileInfo(dst).path() + "/." + QFileInfo(dst).fileName() + ".XXXXXX");
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return false;
  const fs::path tmp(tmpl.constData());
  bool ok = CopyContents(s, fd);
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = engine::ReplaceByRename(d.string(), tmp.string());
  if (!ok) fs::remove(tmp, ec);
  return ok;
}

// Renames without ever replacing what is at dst, also when it appears after the caller looked.
bool RenameNoReplace(const QString& src, const QString& dst) {
  const QByteArray s = PathBytes(src), d = PathBytes(dst);
  if (::renameat2(AT_FDCWD, s.constData(), AT_FDCWD, d.constData(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: the caller's look must do.
  std::error_code ec;
  fs::rename(P(src), P(dst), ec);
  return !ec;
}

// The home trash ($XDG_DATA_HOME/Trash, as the desktop's trash specification has it), made when
// missing: Qt's trash falls back to folders relative to the current folder when it does not exist
// yet, and making it first keeps the trash where the desktop looks for it.
QString HomeTrash() {
  const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
  for (const char* sub : {"/files", "/info"}) {
    std::error_code ec;
    fs::create_directories(P(trash + sub), ec);
    fs::permissions(P(trash), fs::perms::owner_all, ec);
  }
  return trash;
}

// Puts a plain file into the home trash under a free name: the name is taken by creating the
// information file exclusively ("name", then "name-0001" ... as Qt names them), then `put` moves
// or copies the file to the target without replacing anything (0, or the errno that stopped it;
// EEXIST tries the next name).
template <class Put>
bool PutIntoHomeTrash(const QByteArray& source, const QString& trash, Put put, const QByteArray& shownAs = {}) {
  const QByteArray original = shownAs.isEmpty() ? source : shownAs;
  const QString name = QFileInfo(PathFromBytes(original)).fileName();
  const QByteArray info = "[Trash Info]\nPath=" + original.toPercentEncoding("/") +
                          "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";  // not a path
  for (int n = 0; n < 100000; ++n) {
    const QString taken = n == 0 ? name : name + QString("-%1").arg(n, 4, 10, QChar('0'));
    const QByteArray infoPath = PathBytes(trash + "/info/" + taken + ".trashinfo");
    const QByteArray target = PathBytes(trash + "/files/" + taken);
    const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
    if (::close(fd) != 0 || !written) {
      ::unlink(infoPath.constData());
      return false;
    }
    const int error = put(source, target);
    if (error == 0) return true;
    ::unlink(infoPath.constData());
    if (error != EEXIST) return false;  // a file without its information: try the next name
  }
  return false;
}

// A plain file on the home trash's file system goes there directly, renamed into it. Qt's own
// move looks up the mount table for every file, which made a delete of many entries' copies cost
// more than the delete. Anything else (folders, links, other file systems) goes through Qt.
// Nullopt: not handled here.
// A name that is not UTF-8 (a folder or link too) goes there the same way: Qt cannot name it.
std::optional<bool> MoveFileToHomeTrash(const QString& path, const QString& trash, dev_t trashDevice,
                                        const QByteArray& shownAs = {}) {
  struct stat st;
  const QByteArray source = PathBytes(QFileInfo(path).absoluteFilePath());
  if (::lstat(source.constData(), &st) != 0 || st.st_dev != trashDevice) return std::nullopt;
  if (!S_ISREG(st.st_mode) && !HoldsRawBytes(path)) return std::nullopt;
  return PutIntoHomeTrash(
      source, trash,
      [](const QByteArray& from, const QByteArray& to) {
        return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
      },
      shownAs);
}

// A plain file that no trash of its own volume takes (one whose top folder the user may not
// write) is copied into the home trash, with its mode and times, and then removed.
bool CopyFileToHomeTrash(const QString& path, const QString& trash, const QByteArray& shownAs = {}) {
  struct stat st;
  const QByteArray source = PathBytes(QFileInfo(path).absoluteFilePath());
  if (::lstat(source.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return PutIntoHomeTrash(source, trash, [&st](const QByteArray& from, const QByteArray& to) {
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return errno ? errno : EIO;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
      const int error = errno;
      ::close(in);
      return error;
    }
    bool copied = true;
    char buffer[65536];
    for (ssize_t n; copied && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
      if (n < 0) copied = errno == EINTR;
      for (ssize_t at = 0; copied && n > 0 && at < n;) {
        const ssize_t w = ::write(out, buffer + at, size_t(n - at));
        copied = w > 0 || (w < 0 && errno == EINTR);
        at += w > 0 ? w : 0;
      }
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    copied = ::close(out) == 0 && copied;
    ::close(in);
    // The copy is complete before the file goes; a file that cannot go leaves no copy.
    if (!copied || ::unlink(from.constData()) != 0) {
      ::unlink(to.constData());
      return EIO;
    }
    return 0;
  }, shownAs);
}

}  // namespace

bool MoveToTrashAs(const QString& path, const QString& shownAs) {
  const QString trash = HomeTrash();
  struct stat st;
  const dev_t device = ::stat(PathBytes(trash).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
  const QByteArray original = PathBytes(QFileInfo(shownAs).absoluteFilePath());
  if (const std::optional<bool> direct = MoveFileToHomeTrash(path, trash, device, original)) return *direct;
  return CopyFileToHomeTrash(path, trash, original);
}

namespace {

class Runner {
 public:
  explicit Runner(const FileOperation& op) : op_(op) {}

  FileOperationResult Run() {
    const QStringList sources = Expand(op_.from, op_.flags & FOF_FILESONLY);
    switch (op_.op) {
      case FileOpCode::Delete: Delete(sources); break;
      case FileOpCode::Rename: Rename(sources); break;
      case FileOpCode::Copy:
      case FileOpCode::Move: Transfer(sources); break;
    }
    result_.ok = !result_.aborted && result_.failed.isEmpty();
    return result_;
  }

 private:
  bool Ask(const QString& caption, const QString& text, MsgButtons buttons, int* answer) {
    *answer = Ui().MessageBox(op_.owner, caption, text, MsgIcon::Question, buttons);
    if (*answer == mrCancel) result_.aborted = true;
    return !result_.aborted;
  }

  void Fail(const QString& src) { result_.failed << src; }

  void Delete(const QStringList& sources) {
    const bool trash = op_.flags & FOF_ALLOWUNDO;
    if (!(op_.flags & FOF_NOCONFIRMATION) && !sources.isEmpty()) {
      const QString what = sources.size() == 1 ? "'" + ShownPathText(QFileInfo(sources[0]).fileName()) + "'"
                                               : QString("these %1 items").arg(sources.size());
      const QString text = trash ? "Are you sure you want to send " + what + " to the Trash?"
                                 : "Are you sure you want to delete " + what + "?";
      int answer = 0;
      if (!Ask(trash ? "Confirm Move to Trash" : "Confirm Delete", text, mbYesNo, &answer) || answer != mrYes) {
        result_.aborted = true;
        return;
      }
    }
    Progress progress(op_, int(sources.size()));
    QString trashFolder;
    struct stat trashStat {};
    for (int i = 0; i < sources.size(); ++i) {
      if (!progress.Step(i, sources[i])) {
        result_.aborted = true;
        return;
      }
      const QString& src = sources[i];
      if (!Exists(src)) {
        Fail(src);
        continue;
      }
      bool ok;
      if (trash) {
        if (trashFolder.isEmpty()) {
          trashFolder = HomeTrash();
          if (::stat(platform::PathBytes(trashFolder).constData(), &trashStat) != 0) trashStat.st_dev = dev_t(-1);
        }
        const std::optional<bool> direct = MoveFileToHomeTrash(src, trashFolder, trashStat.st_dev);
        ok = direct ? *direct : QFile::moveToTrash(src);
        if (!ok && !direct) ok = CopyFileToHomeTrash(src, trashFolder);
      } else {
        std::error_code ec;
        fs::remove_all(P(src), ec);
        ok = !ec;
      }
      if (!ok) Fail(src);
    }
  }

  void Rename(const QStringList& sources) {
    for (int i = 0; i < sources.size(); ++i) {
      const QString& src = sources[i];
      if (i >= op_.to.size()) {
        Fail(src);
        continue;
      }
      QString dst = op_.to[i];
      if (!dst.contains('/')) dst = QFileInfo(src).dir().filePath(dst);
      if (!Exists(src) || Exists(dst) || !RenameNoReplace(src, dst)) Fail(src);
    }
  }

  // The destination of source i: a full name with FOF_MULTIDESTFILES; otherwise into the
  // destination folder, or the new name itself for a single source whose destination is no
  // folder.
  QString DestinationOf(const QStringList& sources, int i) {
    const QString name = QFileInfo(sources[i]).fileName();
    if ((op_.flags & FOF_MULTIDESTFILES) && op_.to.size() == sources.size() && op_.to.size() > 1) {
      const QString& t = op_.to[i];
      return IsRealDir(t) && !IsRealDir(sources[i]) ? QDir(t).filePath(name) : t;
    }
    const QString t = op_.to.value(0);
    const QString first = QFileInfo(op_.from.value(0)).fileName();
    const bool wildcard = first.contains('*') || first.contains('?');
    const bool intoFolder = IsRealDir(t) || sources.size() > 1 || op_.from.size() > 1 || wildcard;
    return intoFolder ? QDir(t).filePath(name) : t;
  }

  void Transfer(const QStringList& sources) {
    if (op_.to.isEmpty() || op_.to.value(0).isEmpty()) {
      for (const QString& s : sources) Fail(s);
      return;
    }
    const bool move = op_.op == FileOpCode::Move;
    Progress progress(op_, int(sources.size()));
    for (int i = 0; i < sources.size(); ++i) {
      const QString& src = sources[i];
      if (!progress.Step(i, src)) {
        result_.aborted = true;
        return;
      }
      if (!Exists(src)) {
        Fail(src);
        continue;
      }
      QString dst = DestinationOf(sources, i);
      const QString srcAbs = QFileInfo(src).absoluteFilePath();
      const QString dstAbs = QFileInfo(dst).absoluteFilePath();
      if (IsRealDir(src) && (dstAbs + "/").startsWith(srcAbs + "/")) {
        Fail(src);  // a folder into itself
        continue;
      }
      if (!QDir().mkpath(QFileInfo(dst).path())) {
        Fail(src);
        continue;
      }
      if (Exists(dst)) {
        if (op_.flags & FOF_RENAMEONCOLLISION || srcAbs == dstAbs) {
          const QString given = UniqueDestination(dst);
          if (op_.flags & FOF_WANTMAPPINGHANDLE) result_.mappings.emplace_back(dst, given);
          dst = given;
        } else if (!(op_.flags & FOF_NOCONFIRMATION)) {
          int answer = 0;
          if (!Ask("Confirm File Replace",
                   "The destination already contains '" + QFileInfo(dst).fileName() +
                       "'.\n\nWould you like to replace it?",
                   mbYesNoCancel, &answer))
            return;
          if (answer != mrYes) continue;
        }
      }
      if (!(move ? MoveOne(src, dst) : CopyTree(src, dst))) Fail(src);
    }
  }

  // Copies a file, or a folder with everything in it (merging into an existing folder).
  bool CopyTree(const QString& src, const QString& dst) {
    if (!IsRealDir(src)) {
      if (IsRealDir(dst)) return false;  // a file never replaces a folder
      return CopyFileSafely(src, dst);
    }
    if (Exists(dst) && !IsRealDir(dst)) return false;
    if (!QDir().mkpath(dst)) return false;
    bool ok = true;
    const QDir dir(src);
    for (const QString& e : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      QCoreApplication::processEvents();
      ok = CopyTree(dir.filePath(e), QDir(dst).filePath(e)) && ok;
    }
    return ok;
  }

  bool MoveOne(const QString& src, const QString& dst) {
    std::error_code ec;
    if (IsRealDir(src) && IsRealDir(dst)) {
      // Into an existing folder: merge, then drop what was moved.
      if (!CopyTree(src, dst)) return false;
      fs::remove_all(P(src), ec);
      return !ec;
    }
    if (IsRealDir(dst)) return false;
    fs::rename(P(src), P(dst), ec);
    if (!ec) return true;
    if (ec != std::errc::cross_device_link) return false;
    if (!CopyTree(src, dst)) return false;
    fs::remove_all(P(src), ec);
    return !ec;
  }

  const FileOperation& op_;
  FileOperationResult result_;
};

}  // namespace

FileOperationResult RunFileOperation(const FileOperation& operation) { return Runner(operation).Run(); }

void SetFileOperationProgressMaker(FileOperationProgressMaker maker) { ProgressMaker() = maker; }

QStringList SplitFileList(const QString& list) {
  if (list.isEmpty()) return {};
  return list.split(';');
}

QString UniqueDestination(const QString& path) {
  if (!Exists(path)) return path;
  const QFileInfo info(path);
  const QString name = info.fileName();
  // The extension is what follows the last dot; a leading dot is part of the name.
  const qsizetype dot = name.lastIndexOf('.');
  const QString base = dot > 0 ? name.left(dot) : name;
  const QString ext = dot > 0 ? name.mid(dot) : QString();
  for (int n = 2;; ++n) {
    const QString candidate = info.dir().filePath(QString("%1 (%2)%3").arg(base).arg(n).arg(ext));
    if (!Exists(candidate)) return candidate;
  }
}

}  // namespace platform
