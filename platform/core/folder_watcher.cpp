/*
 * Implements the watcher. Restart rebuilds the QFileSystemWatcher and the known list whenever the
 * folder or the enabled state changes. Each directoryChanged signal restarts the single-shot
 * timer, and on timeout Report compares a fresh listing with known_ and emits the difference.
 * Because known_ is replaced at every report, each change is reported once.
 */
#include "platform/core/folder_watcher.h"

#include <QDir>
#include <QFileSystemWatcher>

namespace platform {

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &FolderWatcher::Report);
}

FolderWatcher::~FolderWatcher() = default;

void FolderWatcher::SetFolder(const QString& folder) {
  if (folder == folder_) return;
  folder_ = folder;
  Restart();
}

void FolderWatcher::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  Restart();
}

void FolderWatcher::Restart() {
  // Deleting the old watcher also drops its connection, and stopping the timer drops any report
  // still pending for the old folder.
  delete watcher_;
  watcher_ = nullptr;
  timer_.stop();
  known_.clear();
  if (!enabled_ || folder_.isEmpty()) return;
  watcher_ = new QFileSystemWatcher(this);
  watcher_->addPath(folder_);
  // Every change restarts the gathering delay; the report comes once things are quiet.
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { timer_.start(); });
  // The baseline is taken when watching starts, so files already present are never reported as
  // new.
  known_ = List();
}

QSet<QString> FolderWatcher::List() const {
  QSet<QString> names;
  const QDir dir(folder_);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    if (!Extensions.isEmpty()) {
      const qsizetype dot = name.lastIndexOf('.');
      if (dot < 0 || !Extensions.contains(name.mid(dot), Qt::CaseInsensitive)) continue;
    }
    names.insert(name);
  }
  return names;
}

void FolderWatcher::Report() {
  if (!enabled_) return;
  const QSet<QString> now = List();
  // Example: known {a, b} and now {b, c} give added [c] and gone [a].
  QStringList added(now.begin(), now.end());
  added.erase(std::remove_if(added.begin(), added.end(), [&](const QString& n) { return known_.contains(n); }),
              added.end());
  QStringList gone(known_.begin(), known_.end());
  gone.erase(std::remove_if(gone.begin(), gone.end(), [&](const QString& n) { return now.contains(n); }), gone.end());
  known_ = now;
  // The folder itself may have been replaced (deleted and made again): watch it anew.
  if (watcher_ && watcher_->directories().isEmpty()) watcher_->addPath(folder_);
  if (added.isEmpty() && gone.isEmpty()) return;
  added.sort();
  gone.sort();
  emit FilesChanged(added, gone);
}

}  // namespace platform
