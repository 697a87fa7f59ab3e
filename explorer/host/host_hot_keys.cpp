// The host form's system hot keys: registration, and the actions by Index. An action that would
// list, open a dialog or end the program while an archive operation runs waits until it ends;
// Alt+X first cancels the job under way.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include "explorer/host/favorites_scheduler.h"
#include "explorer/host/host_form.h"
#include "explorer/host/system_hot_keys.h"
#include "operations/core/activity_gate.h"
#include "operations/forms/new_archive_dialog.h"
#include "operations/forms/status_form.h"
#include "operations/core/zipper.h"
#include "platform/core/ui_service.h"

using namespace platform;

void RegisterHotKeys(TSysHotKey& component) {
  const struct {
    THotKeyCode key;
    THotKeyModifiers modifiers;
  } table[] = {
      {58, hmShift | hmAlt},  // Alt+Shift+Z
      {56, hmAlt},            // Alt+X
      {43, hmCtrl | hmAlt},   // Ctrl+Alt+K
      {54, hmCtrl | hmAlt},   // Ctrl+Alt+V
      {46, hmAlt},            // Alt+N
      {56, hmCtrl | hmAlt},   // Ctrl+Alt+X
  };
  for (const auto& row : table) component.AddHotKey(row.key, row.modifiers);
  for (THotKeyCode digit = 24; digit <= 30; ++digit) component.AddHotKey(digit, hmAlt);  // Alt+1 ... Alt+7
}

namespace {

// While one of the program's modal dialogs or message boxes is open the hot keys are off: the
// dialog's own keys ("&No" is Alt+N) reach it, and no hot-key action runs inside its loop. They
// go off as the dialog is shown, before it is on the screen to take a key.
class ModalDialogWatch : public QObject {
 public:
  explicit ModalDialogWatch(TSysHotKey* keys) : QObject(keys), keys_(keys) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !w->isWindow()) return false;
    bool modalOpen = false;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->isModal()) modalOpen = true;
    keys_->SetActive(!modalOpen);
    return false;
  }

 private:
  TSysHotKey* keys_;
};

}  // namespace

void TForm1::InstallHotKeys() {
  std::unique_ptr<HotKeyBackend> backend = MakeX11HotKeyBackend();
  if (!backend && explorer_ && explorer_->Window()) backend = MakeShortcutHotKeyBackend(explorer_->Window());
  SysHotKey1->SetBackend(std::move(backend));
  SysHotKey1->SetActive(true);
  RegisterHotKeys(*SysHotKey1);
  new ModalDialogWatch(SysHotKey1);
}

void TForm1::SysHotKey1HotKey(int index) {
  if (index < hkShowExplorer || index > hkRecent7) return;
  if (operations::ActivityGate::Busy()) {
    if (index == hkExit) {
      Scheduler->CancelRun();
      if (Statusform) Statusform->Abort1Click();
    }
    PendingHotKeys << index;
    if (PendingHotKeys.size() == 1) RetryPendingHotKeys();
    return;
  }
  switch (index) {
    case hkShowExplorer:
      Parcelnav1Click();
      break;
    case hkExit:
      Exit1Click();
      break;
    case hkCommandLine:
      commandline1Click();
      break;
    case hkLastDownload:
      Parcelnav1Click();
      if (explorer_) explorer_->ShowLastDownloads();
      break;
    case hkNewArchive:
      CreateNew();
      break;
    case hkHideExplorer:
      if (QMainWindow* w = explorer_ ? explorer_->Window() : nullptr; w && w->isVisible() && !w->isMinimized()) {
        // Without a notification icon to bring it back from, hiding is minimising.
        if (tray_) w->hide();
        else w->showMinimized();
      }
      break;
    default:
      ShowMru(index - hkRecent1);
  }
}

void TForm1::RetryPendingHotKeys() {
  QTimer::singleShot(100, this, [this] {
    if (operations::ActivityGate::Busy()) {
      ++PendingHotKeyChecks;
      RetryPendingHotKeys();
      return;
    }
    const QList<int> pending = PendingHotKeys;
    PendingHotKeys.clear();
    for (int index : pending) SysHotKey1HotKey(index);
  });
}

void ShowNewArchiveDialog(TForm1& host) {
  if (operations::ActivityGate::RefuseCommand()) return;
  QWidget* window = host.Explorer() ? host.Explorer()->Window() : nullptr;
  TNewForm NewForm(window);
  if (Zipper) {
    Zipper->LoadDefaultFormat();
    Zipper->ResetJob();
  }
  NewForm.SetMode(1);
  NewForm.FavoritesFolder = host.FavoritesFolder;
  NewForm.OnArchiveCreated = [&host](const QString& archive) { host.MRUFileList1MRUItemClick(archive); };
  platform::Ui().ExecDialog(NewForm);
}
