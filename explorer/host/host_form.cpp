#include "explorer/host/host_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QSystemTrayIcon>
#include <QTime>
#include <stdexcept>

#include "engine/core/entry_sink.h"
#include "explorer/forms/association_form.h"
#include "explorer/host/favorites_scheduler.h"
#include "platform/core/settings_key.h"
#include "explorer/host/shell_integration.h"
#include "explorer/host/shell_registration.h"
#include "operations/core/activity_gate.h"
#include "platform/core/file_scan.h"
#include "platform/desktop/help_file.h"
#include "platform/desktop/launcher.h"
#include "platform/core/settings_store.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"

using platform::HKEY_CURRENT_USER;
using platform::HKEY_USERS;
using platform::TRegistry;

QPointer<TForm1> Form1;

TForm1::TForm1(ExplorerLink* explorer, QWidget* parent) : QWidget(parent), explorer_(explorer) {
  setObjectName("Form1");
  setWindowTitle("Parcelon Active file");

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  N1 = PopupMenu1->addSeparator();
  N1->setObjectName("N1");
  Parcelnav1 = PopupMenu1->addAction("Parcelnav", this, &TForm1::Parcelnav1Click);
  Parcelnav1->setObjectName("Parcelnav1");
  PopupMenu1->setDefaultAction(Parcelnav1);
  commandline1 = PopupMenu1->addAction("Command line", this, &TForm1::commandline1Click);
  commandline1->setObjectName("commandline1");
  Lastdownload1 = PopupMenu1->addAction("Last download", this, &TForm1::Lastdownload1Click);
  Lastdownload1->setObjectName("Lastdownload1");
  Properies = PopupMenu1->addAction("Properties", this, &TForm1::ProperiesClick);
  Properies->setObjectName("Properies");
  Help1 = PopupMenu1->addAction("Help", this, &TForm1::Help1Click);
  Help1->setObjectName("Help1");
  Exit1 = PopupMenu1->addAction("Exit", this, &TForm1::Exit1Click);
  Exit1->setObjectName("Exit1");

  MRUFileList1 = new platform::TMRUFileList(this);
  MRUFileList1->setObjectName("MRUFileList1");
  MRUFileList1->SetMaxItems(7);
  MRUFileList1->RemoveOnClick = false;
  MRUFileList1->AttachToMenu(PopupMenu1, nullptr, "Reopen");
  // "Reopen" goes where N1 stands: first in the menu.
  if (QAction* reopen = PopupMenu1->actions().last(); reopen && reopen->menu()) {
    PopupMenu1->removeAction(reopen);
    PopupMenu1->insertAction(N1, reopen);
  }
  MRUFileList1->SetRegistryKey(kRecentKey);
  MRUFileList1->OnMRUItemClick = [this](platform::TMRUFileList*, const QString& name) {
    MRUFileList1MRUItemClick(name);
  };

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // A walk-through that moves the scheduler's clock wants its ticks at once.
  Timer1->setInterval(qEnvironmentVariableIsSet("PARCELON_SCHEDULER_CLOCK") ? 1000 : 60000);
  Scheduler = new TFavoritesScheduler(*this);
  SysHotKey1 = new platform::TSysHotKey(this);
  SysHotKey1->setObjectName("SysHotKey1");
  SysHotKey1->OnHotKey = [this](platform::TSysHotKey*, int index) { SysHotKey1HotKey(index); };
  connect(Timer1, &QTimer::timeout, this, [this] {
    Scheduler->Timer1Timer();
    if (OnTimer) OnTimer();
  });
  Timer1->start();

  OnTerminate = [] { QApplication::quit(); };
  Form1 = this;
}

TForm1::~TForm1() {
  // FormDestroy: the scheduler's log goes, the download watch stops.
  if (!FavoritesFolder.isEmpty()) QFile::remove(FavoritesFolder + "/Pnq/Captain log.log");
  if (explorer_) explorer_->StopDownloadWatch();
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormCreate() {
  StartIt();
  InstallHotKeys();
  reinit(0);
  if (explorer_) Scheduler->FollowExplorerWindow(explorer_->Window());
  if (explorer_ && explorer_->Window()) explorer_->Window()->installEventFilter(this);
  if (explorer_) {
    tray_ = explorer_->TrayIcon();
    if (!tray_ && QSystemTrayIcon::isSystemTrayAvailable()) {
      // Without an icon theme the program's own icon, never an empty place in the tray.
      const QIcon own = explorer_->Window() ? explorer_->Window()->windowIcon() : QApplication::windowIcon();
      tray_ = new QSystemTrayIcon(QIcon::fromTheme("package-x-generic", own), this);
      tray_->setObjectName("PGTrayIcon951");
      tray_->setToolTip("Parcelon");
      connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // A click on the icon brings the window back as it was (the menu's Parcelnav also moves
        // it to its start folder).
        if ((r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) && explorer_) explorer_->Restore();
      });
    }
    if (tray_) {
      tray_->setContextMenu(PopupMenu1);
      tray_->show();
    }
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || !explorer_ || watched != explorer_->Window() || relayingClose_)
    return QWidget::eventFilter(watched, event);
  // The window's own close handling (its state saved, the Temp folder emptied, the archive
  // closed) answers first; it may process events meanwhile, so its answer is awaited here.
  relayingClose_ = true;
  QCoreApplication::sendEvent(watched, event);
  relayingClose_ = false;
  if (event->isAccepted()) QTimer::singleShot(0, this, [this] { EndOnceIdle(); });
  return true;
}

void TForm1::EndOnceIdle() {
  // A run under way is asked to stop, as a stop signal asks (its archive stays as it was), and
  // the program ends once it has: ended meanwhile, the run's progress window would refuse to
  // close and keep the program running unseen.
  if (operations::ActivityGate::Busy()) {
    engine::RequestCancel();
    QTimer::singleShot(50, this, [this] { EndOnceIdle(); });
    return;
  }
  if (OnTerminate) OnTerminate();
}

void TForm1::StartIt() {
  shell::WriteStartMenuEntry();
  WriteFirstRunDefaults();
}

bool TForm1::AssociationPrompt() {
  TRegistry reg(HKEY_CURRENT_USER);
  reg.OpenKey(kAssociationKey, true);
  bool deflt = false;
  if (reg.ValueExists("Default")) deflt = reg.ReadBool("Default");
  else reg.WriteBool("Default", false);
  if (deflt) return false;
  bool ask = true;
  if (reg.ValueExists("Ask")) ask = reg.ReadBool("Ask");
  else reg.WriteBool("Ask", true);
  if (!ask) return false;

  if (Splash) Splash->hide();
  TAssociation dlg(this);
  const bool yes = platform::Ui().ExecDialog(dlg) == platform::mrOk;
  reg.OpenKey("\\" + kAssociationKey, true);
  reg.WriteBool("Ask", !dlg.dispmsg->isChecked());
  reg.WriteBool("Default", yes);
  SetShellMenu(yes);
  if (!yes) shell::UnregisterVerbs();
  return !yes;
}

void TForm1::SetShellMenu(bool on) {
  const bool state = SetShellVerbs(on);
  if (explorer_) explorer_->SetShellMenuChecked(state);
}

void TForm1::shellClick(bool nowChecked) {
  const bool state = SwitchShellMenu(nowChecked);
  if (explorer_) explorer_->SetShellMenuChecked(state);
}

void TForm1::Stop() {
  // Only the first stop counts: a second one (the window shown again while stopped) would move
  // the catch-up's start past the slots missed since the first.
  if (!Timer1->isActive()) return;
  Timer1->stop();
  Scheduler->TimerStopped();
}

void TForm1::Scan() { Scheduler->Scan(); }
void TForm1::ZipItOn(int kind) { Scheduler->ZipItOn(kind); }

namespace {

// Reads a string of the settings key ("" when missing).
QString Setting(const QString& subkey, const QString& name) {
  TRegistry reg(HKEY_USERS);
  reg.OpenKey(SettingsSubkey(subkey), true);
  return reg.ReadString(name);
}

}  // namespace

void TForm1::reinit(int value) {
  const bool refused = value == 0 && AssociationPrompt();
  if (!refused) shell::RegisterFileTypes();
  ReadSettings();
}

void TForm1::ReadSettings() {
  // Schedule times.
  QString t1 = Setting("Time\\TwiceADay", "Time1");
  QString t2 = Setting("Time\\TwiceADay", "Time2");
  QString daily = Setting("Time\\EveryDay", "Time");
  QString ampm = Setting("Time\\EveryDay", "AmPm");
  if (t1.isEmpty()) t1 = "09:00";
  if (t2.isEmpty()) t2 = "05:00";
  if (daily.isEmpty()) daily = "05:00";
  if (ampm.isEmpty()) ampm = "pm";
  if (t1.size() >= 3 && t1[2] != ':') {
    for (QString* t : {&t1, &t2, &daily}) *t = t->left(2) + ":" + t->mid(3, 2);
  }
  MorningTime = t1 + "AM";
  AfternoonTime = t2 + "PM";
  DailyTime = daily + ampm.toUpper();
  {
    // A missing or unreadable day is the first-run default (Friday), not an error at every start.
    TRegistry reg(HKEY_USERS);
    reg.OpenKey(SettingsSubkey("Time\\EveryWeek"), true);
    WeekDay = 5;
    if (reg.GetDataType("Day") == platform::TRegDataType::rdInteger) WeekDay = reg.ReadInteger("Day");
  }

  DownloadFolder = Setting("Download", "Path");
  if (!DownloadFolder.isEmpty() && explorer_) explorer_->SetDownloadFolder(DownloadFolder);
  UploadFolder = Setting("Upload", "Path");
  if (explorer_) explorer_->SetHostFolders(DownloadFolder, UploadFolder);
  ExtractFolder.clear();
  ClearExtractFolder = false;
  ExtractFolder = Setting("Extract", "Path");
  if (!ExtractFolder.isEmpty()) {
    TRegistry reg(HKEY_USERS);
    reg.OpenKey(SettingsSubkey("Extract"), true);
    ClearExtractFolder = reg.ValueExists("Clear") && reg.ReadBool("Clear");
  }

  platform::WorkFolders f;
  if (!platform::EnsureWorkFolders(&f)) throw std::runtime_error("Unable to create the work folder " + f.work.toStdString());  // not a path
  TempFolder = f.temp;
  FavoritesFolder = f.favorites;

  // Work in a drive root means the home folder.
  if (!QDir::setCurrent(platform::HomeFolder())) throw std::runtime_error("Unable to change to the home folder");
}

void TForm1::ShowFolder() {
  TRegistry reg(HKEY_USERS);
  reg.OpenKey(SettingsSubkey("Folder"), true);
  const QString path = reg.ReadString("Path");
  const bool open = reg.GetDataType("Open") == platform::TRegDataType::rdInteger && reg.ReadBool("Open");
  const QString display = Setting("Display", "Display");
  // The root of the program's drive, read as a folder to browse: "/".
  const QString start = path.isEmpty() || !open ? QString("/") : path;
  if (explorer_) explorer_->ShowFolder(start, display);
}

void TForm1::Parcelnav1Click() {
  ShowFolder();
  if (explorer_) explorer_->Restore();
}

void TForm1::commandline1Click() {
  if (OnCommandLine) OnCommandLine();
}

void TForm1::Lastdownload1Click() {
  if (DownloadFolder.isEmpty()) {
    ProperiesClick();
    return;
  }
  Parcelnav1Click();
  if (explorer_) explorer_->ShowLastDownloads();
}

void TForm1::ProperiesClick() {
  if (OnProperties) OnProperties();
}

void TForm1::Help1Click() { platform::ShowHelp(nullptr, 0); }

int TForm1::EmptyTempFolder() {
  // Only the work folder's own Temp, and only when it is a real folder (not a link elsewhere).
  // Subfolders go too (an installer's folder); a failed deletion is ignored.
  return platform::EmptyTempFolderTree(TempFolder);
}

void TForm1::Exit1Click() {
  // Entries cut and never pasted wait in the Temp folder: they go to the trash before it is emptied.
  if (explorer_) explorer_->DropClip();
  EmptyTempFolder();
  if (OnTerminate) OnTerminate();
}

void TForm1::CreateNew() {
  if (OnCreateNew) OnCreateNew();
}

void TForm1::OpenListed(const QString& name) {
  if (explorer_) explorer_->OpenArchive(name);
}

void TForm1::ShowMru(int n) {
  platform::TMRUFileList* list = explorer_ ? explorer_->RecentArchives() : nullptr;
  if (!list) list = MRUFileList1;
  if (list->Count() < n + 1) return;
  const QString name = list->Items()[n];
  if (!QFileInfo::exists(name)) {
    platform::Ui().MessageBox(this, "Parcelon", "File " + name + " not found", platform::MsgIcon::Error, platform::mbOK);
    return;
  }
  if (explorer_ && explorer_->Window() && explorer_->Window()->isMinimized()) Parcelnav1Click();
  OpenListed(name);
}

void TForm1::MRUFileList1MRUItemClick(const QString& name) {
  if (!QFileInfo::exists(name)) {
    platform::Ui().MessageBox(this, "Parcelon", "File " + name + " not found", platform::MsgIcon::Error, platform::mbOK);
    return;
  }
  Parcelnav1Click();
  OpenListed(name);
}
