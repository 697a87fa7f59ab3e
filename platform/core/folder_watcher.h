#pragma once
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class QFileSystemWatcher;

namespace platform {

// Watches one folder (not its subfolders) and reports, after the changes have been quiet for
// the gathering delay, the names of the files that appeared and those that went since the last
// report. It keeps its own list of the folder's files; a file rewritten in place is neither.
// Only files whose extension (from the last ".") is in Extensions count; an empty list takes
// every file.
class FolderWatcher : public QObject {
  Q_OBJECT
 public:
  explicit FolderWatcher(QObject* parent = nullptr);
  ~FolderWatcher() override;

  void SetFolder(const QString& folder);
  QString GetFolder() const { return folder_; }
  void SetEnabled(bool on);
  bool GetEnabled() const { return enabled_; }
  void SetDelay(int ms) { timer_.setInterval(ms); }  // 1000 ms unless set
  QStringList Extensions;  // ".zip", ".arj" ...; compared without regard to case

 signals:
  // Names without folder, in name order.
  void FilesChanged(const QStringList& newFiles, const QStringList& deletedFiles);

 private:
  QSet<QString> List() const;
  void Restart();
  void Report();
  QString folder_;
  bool enabled_ = false;
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer timer_;
  QSet<QString> known_;
};

}  // namespace platform
