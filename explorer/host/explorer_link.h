#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QMainWindow;
class QSystemTrayIcon;

namespace platform {
class TMRUFileList;
}

// What the host form (TForm1) asks of the explorer window (TExplorer2). The explorer window
// implements it; the host reaches the window only through this, so the two are built apart.
class ExplorerLink {
 public:
  virtual ~ExplorerLink() = default;

  virtual QMainWindow* Window() = 0;
  // The notification icon PGTrayIcon951, whose menu is the host's PopupMenu1; nullptr when the
  // window has none (the host then makes its own).
  virtual QSystemTrayIcon* TrayIcon() { return nullptr; }
  // The explorer's recent archives (TExplorer2.MRUFileList1); nullptr when it has none.
  virtual platform::TMRUFileList* RecentArchives() { return nullptr; }

  // TForm1.ShowFolder's effect: the view style ("vsIcon", "vsSmallicon", "vsList", "vsReport";
  // another text changes nothing) and the folder tree moved to folder.
  virtual void ShowFolder(const QString& folder, const QString& viewStyle) = 0;
  // The notification icon's restore operation: the window shown, restored and raised.
  virtual void Restore() = 0;
  // Lists an archive: tree on its folder, ResetListing, ClearStatus, ListArchive, SetStatus,
  // archive-pane split to ArchivePercent. False when it is no archive (nothing changes then).
  virtual bool OpenArchive(const QString& path) = 0;
  // TExplorer2.DragParam: packs the files and folders into a new temporary archive and lists it.
  virtual void PackFiles(const QStringList& paths) = 0;
  // TExplorer2.lastdownloadClick.
  virtual void ShowLastDownloads() {}
  // The download watcher (TExplorer2.Spy) and scanner (scanurl) folder; "" leaves them as they are.
  virtual void SetDownloadFolder(const QString& folder) { (void)folder; }
  // Switches the download watcher off (the host's end).
  virtual void StopDownloadWatch() {}
  // The host's download and upload folders, whatever they are (the window's special views and
  // buttons follow them).
  virtual void SetHostFolders(const QString& download, const QString& upload) { (void)download, (void)upload; }
  // The tip of the day at start: shows it when show is true; answers whether tips stay on.
  virtual bool TipAtStart(bool show) { return show; }
  // What the window uses of the host: its recent list (kept up to date with the window's own),
  // and the scheduler's stop (the window shown) and start (the application minimised).
  virtual void SetHostHooks(platform::TMRUFileList* hostRecent, std::function<void()> stop,
                            std::function<void()> start) {
    (void)hostRecent, (void)stop, (void)start;
  }
  // Before the program ends: entries cut from archives and never pasted go to the trash.
  virtual void DropClip() {}
  // The check mark of View > "Shell context menu".
  virtual void SetShellMenuChecked(bool on) { (void)on; }
};

class TForm1;

// Made by the explorer window's source; the program body calls it once, before the host form.
ExplorerLink* CreateExplorerWindow();
