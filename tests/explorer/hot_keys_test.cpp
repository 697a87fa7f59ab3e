// System hot keys: the thirteen combinations, registration with a refused one, Active off and
// on, the host's actions by Index, actions deferred while a job runs, and the shortcut fallback.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <map>

#include "explorer/host/favorites_scheduler.h"
#include "explorer/host/host_form.h"
#include "explorer/host/system_hot_keys.h"
#include "operations/forms/new_archive_dialog.h"
#include "operations/forms/status_form.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_key.h"
#include "platform/desktop/sys_hot_key.h"
#include "platform/core/work_folders.h"
#include "recording_explorer.h"
#include "test_env.h"

using namespace platform;

namespace {

// Records registrations; refuses the identifiers in `refuse`.
class RecordingBackend : public HotKeyBackend {
 public:
  // Ids listed in refuse fail to register; held maps each accepted id to its modifiers and key;
  // log records every attempt in order as "+id" or "-id".
  std::set<int> refuse;
  std::map<int, std::pair<THotKeyModifiers, THotKeyCode>> held;
  std::vector<std::string> log;
  // The attempt is logged before the refusal check, so a refused id still appears as "+id" in log
  // but never enters held.
  bool Register(int id, THotKeyModifiers m, THotKeyCode k) override {
    log.push_back("+" + std::to_string(id));
    if (refuse.count(id)) return false;
    held[id] = {m, k};
    return true;
  }
  void Unregister(int id) override {
    log.push_back("-" + std::to_string(id));
    held.erase(id);
  }
  // Delivers a press only for an id that is held and only when OnPressed is set, so a refused
  // combination never reaches the hot keys.
  void Press(int id) {
    if (held.count(id) && OnPressed) OnPressed(id);
  }
};

// Counts ShowLastDownloads without calling onCall, so that action never shows up in the fixture's
// actions list.
class LastDownloadsExplorer : public RecordingExplorer {
 public:
  int lastDownloads = 0;
  void ShowLastDownloads() override { ++lastDownloads; }
};

// Keeps the event loop running until done returns true or ms elapses; the default is ten seconds.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) { return QTest::qWaitFor(done, ms); }

TEST(HotKeys, ThirteenCombinationsRegisteredInOrderARefusedOneLeavesTheOthers) {
  TSysHotKey keys;
  auto owned = std::make_unique<RecordingBackend>();
  RecordingBackend* backend = owned.get();
  backend->refuse = {4};  // Alt+N held by another program
  keys.SetBackend(std::move(owned));
  keys.SetActive(true);
  RegisterHotKeys(keys);

  // The system column uses the Windows modifier flags Alt = 1, Ctrl = 2 and Shift = 4, so {'Z', 4
  // | 1} is Shift+Alt+Z and {'N', 1} at row 4 is the refused Alt+N.
  const struct {
    int vk;
    unsigned system;  // the Windows modifier flags
  } expected[] = {
      {'Z', 4 | 1}, {'X', 1}, {'K', 2 | 1}, {'V', 2 | 1}, {'N', 1}, {'X', 2 | 1}, {'1', 1},
      {'2', 1},     {'3', 1}, {'4', 1},     {'5', 1},     {'6', 1}, {'7', 1},
  };
  // Entries keep registration order, and entry i is registered under id i, as the "+i" log checked
  // below shows.
  ASSERT_EQ(keys.Entries().size(), 13u);
  for (int i = 0; i < 13; ++i) {
    const THotKeyEntry& e = keys.Entries()[i];
    EXPECT_EQ(VirtualKeyOf(e.Key), expected[i].vk) << i;
    EXPECT_EQ(TSysHotKey::ModifiersToSystem(e.Modifiers), expected[i].system) << i;
    // Registered is 1 for an accepted entry and 0 for refused entry 4; the other twelve succeed.
    EXPECT_EQ(e.Registered, i == 4 ? 0 : 1) << i;
  }
  // Key table ends and keysyms of the letters and digits used.
  EXPECT_EQ(VirtualKeyOf(0), 0x03);
  // The table covers indices 0 to 100, so index 101, one past the end, maps to 0.
  EXPECT_EQ(VirtualKeyOf(100), 0x91);
  EXPECT_EQ(VirtualKeyOf(101), 0);
  EXPECT_EQ(KeysymOf(56), 0x78u);  // "x"
  EXPECT_EQ(KeysymOf(24), 0x31u);  // "1"
  EXPECT_EQ(KeysymOf(75), 0xffbeu);  // F1

  std::vector<int> pressed;
  keys.OnHotKey = [&](TSysHotKey* sender, int index) {
    EXPECT_EQ(sender, &keys);
    pressed.push_back(index);
  };
  // Presses 1, 5 and 12 reach OnHotKey in that order; press 4 is dropped because the backend never
  // held it.
  backend->Press(1);
  backend->Press(5);
  backend->Press(4);  // refused: never reaches us
  backend->Press(12);
  EXPECT_EQ(pressed, (std::vector<int>{1, 5, 12}));
  // 0x10003 & 0xFFFF gives 3, and the high word 1 is discarded.
  keys.WMHotKey(0x10003);  // only the low 16 bits are the Index
  EXPECT_EQ(pressed.back(), 3);

  // Off and on: every registered entry unregistered, then all asked again under the same ids.
  backend->log.clear();
  keys.SetActive(false);
  keys.SetActive(false);  // no change, nothing done
  // Twelve "-id" lines, because only the twelve held entries are unregistered and the repeated
  // SetActive(false) adds none.
  EXPECT_EQ(backend->log.size(), 12u);
  EXPECT_TRUE(backend->held.empty());
  backend->log.clear();
  backend->refuse.clear();
  keys.SetActive(true);
  // With refuse cleared, all thirteen come back under ids 0 to 12, including the entry refused
  // earlier.
  ASSERT_EQ(backend->log.size(), 13u);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(backend->log[i], "+" + std::to_string(i));
  EXPECT_EQ(backend->held.size(), 13u);
  // ClearHotKeys releases the registrations and also empties the entry list.
  keys.ClearHotKeys();
  EXPECT_TRUE(backend->held.empty());
  EXPECT_TRUE(keys.Entries().empty());
}

class HostHotKeys : public ::testing::Test {
 protected:
  // First-run defaults and work folders give the host a real Temp folder; every callback,
  // including the explorer's calls, is appended to actions.
  void SetUp() override {
    WriteFirstRunDefaults();
    WorkFolders f;
    ASSERT_TRUE(EnsureWorkFolders(&f));
    host.TempFolder = f.temp;
    host.FavoritesFolder = f.favorites;
    host.OnCommandLine = [this] { actions << "console"; };
    host.OnCreateNew = [this] { actions << "new archive"; };
    host.OnTerminate = [this] { actions << "end"; };
    explorer.onCall = [this](const QString& c) { actions << c; };
    // Added from recent5 down to recent1, so recent1, the last one added, stands first, as the
    // first test asserts.
    for (int i = 5; i >= 1; --i) {
      const QString a = env.Path(QString("recent%1.zip").arg(i));
      WriteTestFile(a);
      host.MRUFileList1->AddItem(a);
    }
  }
  // Members are built in declaration order: env and the UI service exist before the explorer and
  // host, and explorer is ready before host receives its address.
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService useUi{ui};
  LastDownloadsExplorer explorer;
  TForm1 host{&explorer};
  QStringList actions;
};

TEST_F(HostHotKeys, EachIndexDoesItsAction) {
  ASSERT_EQ(host.MRUFileList1->Items().first(), env.Path("recent1.zip"));
  const struct {
    int index;
    QStringList actions;
  } cases[] = {
      {0, {"ShowFolder / ", "Restore"}},
      {2, {"console"}},
      {3, {"ShowFolder / ", "Restore"}},
      {4, {"new archive"}},
      {6, {"OpenArchive " + env.Path("recent1.zip")}},
      {10, {"OpenArchive " + env.Path("recent5.zip")}},
      {11, {}},  // Alt+6 with five recent archives
      {12, {}},
      {13, {}},
      {-1, {}},
  };
  // Indices 6 to 10 open recent archives 1 to 5; 11 and 12 have no sixth or seventh archive; 13
  // and -1 lie outside the table and do nothing.
  for (const auto& c : cases) {
    actions.clear();
    host.SysHotKey1HotKey(c.index);
    EXPECT_EQ(actions, c.actions) << c.index;
  }
  // Exactly one index called ShowLastDownloads; it is counted here because it never reaches
  // actions.
  EXPECT_EQ(explorer.lastDownloads, 1);

  // Ctrl+Alt+X only puts the window away (minimised: there is no notification icon here);
  // Alt+X empties Temp and ends the program.
  QMainWindow* w = explorer.Window();
  w->show();
  actions.clear();
  host.SysHotKey1HotKey(hkHideExplorer);
  // Either state counts as put away: the window may be minimised or hidden.
  EXPECT_TRUE(w->isMinimized() || !w->isVisible());
  EXPECT_TRUE(actions.isEmpty());
  WriteTestFile(host.TempFolder + "/viewed.txt");
  host.SysHotKey1HotKey(hkExit);
  EXPECT_EQ(actions, QStringList{"end"});
  EXPECT_FALSE(QFile::exists(host.TempFolder + "/viewed.txt"));
  w->hide();
}

TEST_F(HostHotKeys, AltNShowsTheNewArchiveDialogInCreateMode) {
  // Swaps the recording callback for the real dialog so the dialog's Mode can be read before it is
  // cancelled.
  host.OnCreateNew = [this] { ShowNewArchiveDialog(host); };
  int mode = -1;
  ui.AnswerDialog([&](QDialog& d) {
    mode = static_cast<TNewForm&>(d).Mode;
    return int(mrCancel);
  });
  host.SysHotKey1HotKey(hkNewArchive);
  const auto dialogs = ui.CallsOf(ScriptedUiService::Kind::Dialog);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, "NewForm");
  EXPECT_EQ(mode, 1);
}

TEST_F(HostHotKeys, ActionsWaitForTheRunningJobAndAltXCancelsIt) {
  WriteTestFile(host.TempFolder + "/viewed.txt");
  bool cancelled = false;
  // The open status form stands for a running job: hot keys pressed now are held back, and Alt+X
  // cancels the job through OnCancelJob.
  CreateStatusform(true, env.Path("job.zip"), QString(), true);
  Statusform->OnCancelJob = [&] { cancelled = true; };
  host.SysHotKey1HotKey(hkRecent1);
  host.SysHotKey1HotKey(hkExit);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(actions.isEmpty());  // no listing inside the job, no end under it
  EXPECT_TRUE(QFile::exists(host.TempFolder + "/viewed.txt"));
  // Still nothing after the pending keys have looked twice more and found the job running.
  const int checks = host.PendingHotKeyChecks;
  ASSERT_TRUE(WaitFor([&] { return host.PendingHotKeyChecks >= checks + 2; }));
  EXPECT_TRUE(actions.isEmpty());
  // Once the job's form is freed, the two held-back actions run in the order pressed: open
  // recent1, then end.
  FreeStatusform();
  ASSERT_TRUE(WaitFor([&] { return actions.size() == 2; }));
  EXPECT_EQ(actions, (QStringList{"OpenArchive " + env.Path("recent1.zip"), "end"}));
  EXPECT_FALSE(QFile::exists(host.TempFolder + "/viewed.txt"));
}

TEST_F(HostHotKeys, OffWhileOneOfOurModalDialogsIsOpen) {
  // InstallHotKeys registers the thirteen combinations on the host's SysHotKey1; registered() adds
  // up their Registered flags.
  host.InstallHotKeys();
  auto registered = [&] {
    int n = 0;
    for (const THotKeyEntry& e : host.SysHotKey1->Entries()) n += e.Registered;
    return n;
  };
  ASSERT_EQ(registered(), 13);
  QDialog dialog;
  dialog.setModal(true);
  dialog.show();
  EXPECT_EQ(registered(), 0);  // Alt+N reaches the dialog's "&No"
  // Showing and hiding a non-modal window leaves the keys released while the modal dialog is still
  // up.
  QWidget plain;
  plain.show();
  plain.hide();
  EXPECT_EQ(registered(), 0);
  dialog.hide();
  // Closing the modal dialog registers all thirteen again.
  EXPECT_EQ(registered(), 13);
}

TEST(HotKeys, WithoutX11TheyAreApplicationShortcutsThatWinOverTheWindowsOwn) {
  QMainWindow window;
  auto* exit = new QAction("&Exit", &window);
  exit->setShortcut(QKeySequence("Ctrl+Alt+X"));
  window.addAction(exit);
  int exits = 0;
  QObject::connect(exit, &QAction::triggered, [&] { ++exits; });
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  TSysHotKey keys;
  keys.SetBackend(MakeShortcutHotKeyBackend(&window));
  keys.SetActive(true);
  RegisterHotKeys(keys);
  for (const THotKeyEntry& e : keys.Entries()) EXPECT_EQ(e.Registered, 1);
  // The window's own Ctrl+Alt+X shortcut is cleared, so that combination goes to hot key 5 and the
  // Exit action never fires.
  EXPECT_TRUE(exit->shortcut().isEmpty());
  std::vector<int> pressed;
  keys.OnHotKey = [&](TSysHotKey*, int index) { pressed.push_back(index); };
  QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
  QTest::keyClick(&window, Qt::Key_Z, Qt::ShiftModifier | Qt::AltModifier);
  QTest::keyClick(&window, Qt::Key_3, Qt::AltModifier);
  // Ctrl+Alt+X, Shift+Alt+Z and Alt+3 match rows 5, 0 and 8 of the combination table.
  EXPECT_EQ(pressed, (std::vector<int>{5, 0, 8}));
  EXPECT_EQ(exits, 0);
  // Once the keys are inactive, Alt+3 is no longer delivered.
  keys.SetActive(false);
  QTest::keyClick(&window, Qt::Key_3, Qt::AltModifier);
  EXPECT_EQ(pressed.size(), 3u);
}

}  // namespace
