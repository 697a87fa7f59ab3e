#pragma once
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "explorer/host/explorer_link.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/desktop/sys_hot_key.h"

class QSystemTrayIcon;
class TFavoritesScheduler;

// The never-shown host form: the notification icon's menu, the recent-archive list "Reopen",
// the scheduler's minute timer, the single copy, the first-run settings, the shell
// registration and the work-folder fields that the rest of the program reads.
class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(ExplorerLink* explorer, QWidget* parent = nullptr);
  ~TForm1() override;

  // Menu PopupMenu1 and its items, in order.
  QMenu* PopupMenu1;
  QAction* N1;
  QAction* Parcelnav1;
  QAction* commandline1;
  QAction* Lastdownload1;
  QAction* Properies;
  QAction* Help1;
  QAction* Exit1;
  platform::TMRUFileList* MRUFileList1;
  QTimer* Timer1;

  // Fields read across the program.
  QString TempFolder;
  QString FavoritesFolder;
  QString DownloadFolder;
  QString UploadFolder;
  QString ExtractFolder;
  bool ClearExtractFolder = false;
  QString MorningTime;
  QString AfternoonTime;
  QString DailyTime;
  QString StopTime;
  int WeekDay = 5;
  QStringList DueList;

  // Start-up: StartIt, then reinit(0). Raises std::runtime_error when a work folder cannot be
  // made or a setting cannot be written.
  void FormCreate();
  void StartIt();
  void reinit(int value);
  // The fields and folders read again from the settings, registering nothing (the last part of
  // reinit): for changes made to the stored paths.
  void ReadSettings();
  void ShowFolder();

  void Parcelnav1Click();
  void commandline1Click();
  void Lastdownload1Click();
  void ProperiesClick();
  void Help1Click();
  void Exit1Click();
  void CreateNew();
  void ShowMru(int n);
  void MRUFileList1MRUItemClick(const QString& name);

  // The scheduler's minute timer, and the favourites scheduler it drives.
  void Stop();
  void Start() { Timer1->start(); }
  TFavoritesScheduler* Scheduler;
  void Scan();
  void ZipItOn(int kind);

  // The system hot keys (host_hot_keys.cpp): X11 grabs, else shortcuts on the explorer window.
  platform::TSysHotKey* SysHotKey1;
  void InstallHotKeys();
  void SysHotKey1HotKey(int index);
  // Hot keys pressed while an archive operation ran, run once it has ended.
  QList<int> PendingHotKeys;
  // How often the pending hot keys looked and found the operation still running.
  int PendingHotKeyChecks = 0;

  // Empties the work folder's Temp, subfolders too, never following a link (hidden and
  // read-only files too); never anything in another folder. Answers how many items went.
  int EmptyTempFolder();

  // View > "Shell context menu" toggled to nowChecked (TExplorer2.shellClick).
  void shellClick(bool nowChecked);

  // Hooks for the parts built elsewhere (console, settings sheet, new-archive dialog,
  // scheduler tick); each does nothing while unset.
  std::function<void()> OnCommandLine;
  std::function<void()> OnProperties;
  std::function<void()> OnCreateNew;
  std::function<void()> OnTimer;
  // Ends the program (QApplication::quit unless a test replaces it).
  std::function<void()> OnTerminate;

  ExplorerLink* Explorer() const { return explorer_; }
  QSystemTrayIcon* TrayIcon() const { return tray_; }

  // The start-up splash, hidden before the association question is asked (null once it is gone).
  QPointer<QWidget> Splash;

 protected:
  // Closing the explorer window (its close button, File > Exit) ends the program, tray or not;
  // hiding it (the tray, the put-away hot key) does not.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Ends the program once no archive run is under way, asking a running one to stop.
  void EndOnceIdle();

 private:
  bool AssociationPrompt();
  void SetShellMenu(bool on);
  void OpenListed(const QString& name);
  void RetryPendingHotKeys();
  ExplorerLink* explorer_;
  QSystemTrayIcon* tray_ = nullptr;
  bool relayingClose_ = false;  // the explorer window's close, passed on to it by eventFilter
};

// The one host form of the running program (null before it exists).
extern QPointer<TForm1> Form1;
