#include "explorer/host/host_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QMainWindow>
#include <memory>
#include <optional>

#include "engine/core/entry_sink.h"
#include "explorer/host/program_body.h"
#include "operations/core/activity_gate.h"
#include "explorer/host/system_hot_keys.h"
#include "platform/core/settings_key.h"
#include "explorer/host/shell_integration.h"
#include "platform/desktop/launcher.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_store.h"
#include "platform/core/work_folders.h"
#include "recording_explorer.h"
#include "test_env.h"

using namespace platform;
using Kind = ScriptedUiService::Kind;

namespace {

// The association prompt answered Yes or No, with or without "Never display this message".
void AnswerAssociation(ScriptedUiService& ui, bool yes, bool never) {
  ui.AnswerDialog([yes, never](QDialog& d) {
    d.findChild<QCheckBox*>("dispmsg")->setChecked(never);
    return yes ? int(mrOk) : int(mrCancel);
  });
}

QVariant Stored(HKEY root, const QString& key, const QString& name) {
  TRegistry reg(root);
  if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name)) return QVariant();
  if (reg.GetDataType(name) == TRegDataType::rdInteger) return reg.ReadInteger(name);
  return reg.ReadString(name);
}

TEST(HostForm, AFirstRunWritesEveryDefaultAndAsks) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  AnswerAssociation(ui, false, false);
  RecordingExplorer explorer;
  TForm1 host(&explorer);
  host.FormCreate();

  // Every default, value by value, with its type.
  const struct {
    const char* subkey;
    const char* name;
    QVariant value;
  } table[] = {
      {"Format", "Default", "Zip"},        {"Command", "HLeft", ""},         {"Command", "HTop", ""},
      {"Command", "HHeight", ""},          {"Display", "Display", ""},       {"Download", "Path", ""},
      {"Extract", "Path", ""},             {"Extract", "Clear", 0},          {"Explorer", "HLeft", ""},
      {"Explorer", "HTop", ""},            {"Explorer", "HHeight", ""},      {"Explorer", "ShowDir", 1},
      {"Folder", "Open", 0},               {"Folder", "Path", ""},           {"Lastpath", "P00", ""},
      {"Lastpath", "P01", ""},             {"Lastpath", "P02", ""},          {"Lastpath", "P03", ""},
      {"Lastpath", "P04", ""},             {"Lastpath", "P05", ""},          {"Lastpath", "P06", ""},
      {"Run", "Auto", "Yes"},              {"Standard", "Compression", 6},   {"Standard", "IncludeDirectoryEntries", 0},
      {"Standard", "IncludeHiddenFiles", 0}, {"Standard", "Keep", 1},        {"Standard", "Recurse", 1},
      {"Standard", "UsePaths", 1},         {"Standard", "Exclude", ""},      {"Time\\EveryDay", "Time", "05:00"},
      {"Time\\EveryDay", "AmPm", "pm"},    {"Time\\EveryWeek", "Day", 5},    {"Time\\TwiceADay", "Time1", "09:00"},
      {"Time\\TwiceADay", "Time2", "05:00"}, {"Tip", "Mode", "Yes"},         {"Upload", "Path", ""},
      {"Encoding", "Format", "UUencode"},  {"Encoding", "Maxsize", 0},
  };
  for (const auto& row : table) {
    const QVariant v = Stored(HKEY_USERS, SettingsSubkey(row.subkey), row.name);
    EXPECT_EQ(v.typeId(), row.value.typeId() == QMetaType::Int ? QMetaType::Int : QMetaType::QString)
        << row.subkey << " " << row.name;
    EXPECT_EQ(v.toString(), row.value.toString()) << row.subkey << " " << row.name;
  }
  TRegistry keys(HKEY_USERS);
  ASSERT_TRUE(keys.OpenKeyReadOnly(kSettingsKey));
  EXPECT_EQ(keys.GetKeyNames().size(), 15);  // the 14 groups and Shell, written from the answer

  // The prompt was shown once; "No" leaves the types and verbs unregistered.
  ASSERT_EQ(ui.CallsOf(Kind::Dialog).size(), 1u);
  EXPECT_EQ(ui.calls[0].caption, "Association");
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, kAssociationKey, "Default"), 0);
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, kAssociationKey, "Ask"), 1);
  EXPECT_EQ(Stored(HKEY_USERS, SettingsSubkey("Shell"), "Menu"), 0);
  EXPECT_FALSE(QFile::exists(shell::ApplicationsFolder() + "/parcelpeek.desktop"));
  EXPECT_FALSE(QFile::exists(shell::ServiceMenuFile()));
  EXPECT_TRUE(QFile::exists(shell::ApplicationsFolder() + "/parcelon.desktop"));

  // Fields and folders.
  const WorkFolders f = WorkFolderPaths();
  EXPECT_EQ(host.TempFolder, f.temp);
  EXPECT_EQ(host.FavoritesFolder, f.favorites);
  EXPECT_TRUE(QFileInfo(f.pnq).isDir());
  EXPECT_EQ(host.MorningTime, "09:00AM");
  EXPECT_EQ(host.AfternoonTime, "05:00PM");
  EXPECT_EQ(host.DailyTime, "05:00PM");
  EXPECT_EQ(host.WeekDay, 5);
  EXPECT_EQ(QDir::currentPath(), HomeFolder());
}

TEST(HostForm, LaterStartsKeepTheSettingsAndFollowTheAnswers) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  RecordingExplorer explorer;
  {
    AnswerAssociation(ui, false, false);
    TForm1 host(&explorer);
    host.FormCreate();
  }
  {
    TRegistry reg(HKEY_USERS);
    reg.OpenKey(SettingsSubkey("Format"), true);
    reg.WriteString("Default", "Lha");
    reg.OpenKey(SettingsSubkey("Time\\EveryWeek"), true);
    reg.DeleteValue("Day");  // an older key without it
  }
  {
    AnswerAssociation(ui, true, true);  // asked again: Yes, never again
    TForm1 host(&explorer);
    host.FormCreate();
    EXPECT_EQ(host.WeekDay, 5);  // a missing day is the default, not an error
  }
  EXPECT_EQ(Stored(HKEY_USERS, SettingsSubkey("Format"), "Default"), "Lha");
  EXPECT_FALSE(Stored(HKEY_USERS, SettingsSubkey("Time\\EveryWeek"), "Day").isValid());
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, kAssociationKey, "Default"), 1);
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, kAssociationKey, "Ask"), 0);
  EXPECT_EQ(Stored(HKEY_USERS, SettingsSubkey("Shell"), "Menu"), 1);
  // No viewer beside the tests: Parcelon itself opens the archive types.
  EXPECT_TRUE(ReadTestFile(shell::MimeappsList()).contains("application/zip=parcelon.desktop;"));
  EXPECT_TRUE(QFile::exists(shell::ServiceMenuFile()));
  EXPECT_EQ(ui.CallsOf(Kind::Dialog).size(), 2u);
  {
    TForm1 host(&explorer);  // associated: no prompt
    host.FormCreate();
  }
  EXPECT_EQ(ui.CallsOf(Kind::Dialog).size(), 2u);

  // Switched off from the View menu: the verbs go, the types stay, the prompt comes back.
  TForm1 host(&explorer);
  host.shellClick(false);
  EXPECT_FALSE(QFile::exists(shell::ServiceMenuFile()));
  EXPECT_TRUE(ReadTestFile(shell::MimeappsList()).contains("application/zip=parcelon.desktop;"));
  EXPECT_EQ(Stored(HKEY_CURRENT_USER, kAssociationKey, "Ask"), 1);
  EXPECT_EQ(Stored(HKEY_USERS, SettingsSubkey("Shell"), "Menu"), 0);
}

TEST(HostForm, TheTipAtStartFollowsTipModeAndTheCheckBoxDecidesTheNextStart) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  AnswerAssociation(ui, false, false);
  RecordingExplorer explorer;
  TForm1 host(&explorer);
  host.FormCreate();
  ASSERT_EQ(Stored(HKEY_USERS, SettingsSubkey("Tip"), "Mode"), "Yes");  // the first-run default
  // Mode before, the check box after the dialog, what the explorer was asked, Mode after.
  const struct {
    QVariant mode;
    bool staysOn;
    const char* asked;
    const char* written;
  } table[] = {
      {"Yes", true, "Tip shown", "Yes"}, {"Yes", false, "Tip shown", "No"}, {"No", true, "Tip off", "No"},
      {"yes", true, "Tip off", "No"},    {QVariant(), true, "Tip off", "No"},
  };
  for (const auto& row : table) {
    {
      TRegistry reg(HKEY_USERS);
      reg.OpenKey(SettingsSubkey("Tip"), true);
      if (row.mode.isValid())
        reg.WriteString("Mode", row.mode.toString());
      else
        reg.DeleteValue("Mode");
    }
    explorer.calls.clear();
    explorer.tipStaysOn = row.staysOn;
    TipOfTheDayAtStart(host);
    EXPECT_EQ(explorer.calls, QStringList{row.asked}) << row.mode.toString().toStdString();
    EXPECT_EQ(Stored(HKEY_USERS, SettingsSubkey("Tip"), "Mode"), row.written) << row.mode.toString().toStdString();
  }
}

TEST(HostForm, TheTraysHelpOpensTheHelpFileAtItsTopOrSaysItIsMissing) {
  TempEnv env;
  env.Set("PARCELON_PROGRAM_DIR", env.Path("bin"));
  ScriptedUiService ui;
  ScopedUiService use(ui);
  RecordingLauncher launcher;
  ScopedLauncher launching(launcher);
  RecordingExplorer explorer;
  TForm1 host(&explorer);
  host.Help1Click();
  EXPECT_TRUE(launcher.calls.empty());
  ASSERT_EQ(ui.CallsOf(Kind::Message).size(), 1u);
  EXPECT_TRUE(ui.CallsOf(Kind::Message)[0].text.contains(env.Path("bin/Parcelonhelp.html")));

  WriteTestFile(env.Path("bin/Parcelonhelp.html"), "<html></html>");
  host.Help1Click();
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].target, env.Path("bin/Parcelonhelp.html"));
  EXPECT_EQ(launcher.calls[0].args, QStringList{""});
  EXPECT_EQ(ui.CallsOf(Kind::Message).size(), 1u);
}

TEST(HostForm, ExitEmptiesTheWorkTempWithItsSubfoldersAndNoOtherFolder) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  RecordingExplorer explorer;
  TForm1 host(&explorer);
  host.FormCreate();
  bool ended = false;
  host.OnTerminate = [&] { ended = true; };
  const QString temp = host.TempFolder;
  for (const char* n : {"a.txt", ".hidden", "ro.zip"}) {
    QFile f(temp + "/" + n);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QFile::setPermissions(temp + "/ro.zip", QFileDevice::ReadOwner);
  ASSERT_TRUE(QDir().mkpath(temp + "/sub"));
  QFile inner(temp + "/sub/keep.txt");
  ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
  inner.close();
  ASSERT_TRUE(QDir().mkpath(env.Path("other")));
  QFile other(env.Path("other/keep.txt"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();

  // A link in Temp to a folder elsewhere goes itself; what it points at stays.
  ASSERT_TRUE(QFile::link(env.Path("other"), temp + "/link"));

  // Entries cut and never pasted leave the Temp folder for the trash before it is emptied.
  bool clipDroppedFirst = false;
  explorer.onDropClip = [&] { clipDroppedFirst = QFile::exists(temp + "/sub/keep.txt"); };
  host.Exit1Click();
  EXPECT_TRUE(clipDroppedFirst);
  EXPECT_TRUE(ended);
  EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{});
  EXPECT_TRUE(QFile::exists(env.Path("other/keep.txt")));

  host.TempFolder = env.Path("other");  // never another folder
  EXPECT_EQ(host.EmptyTempFolder(), 0);
  EXPECT_TRUE(QFile::exists(env.Path("other/keep.txt")));
}

// Closing the explorer window (its close button, File > Exit) ends the program also where a
// tray could bring it back; hiding it there (the put-away hot key, the tray) does not, nor does
// another window of the program closing meanwhile, nor a close the window refuses.
TEST(HostForm, ClosingTheExplorerWindowEndsTheProgramEvenWithATray) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  RecordingExplorer explorer;
  QSystemTrayIcon tray;
  explorer.tray = &tray;
  // The window's own refusal of a close, seen by the host before it.
  struct Refusal : QObject {
    bool on = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (!on || e->type() != QEvent::Close) return false;
      e->ignore();
      return true;
    }
  } refusal;
  explorer.Window()->installEventFilter(&refusal);
  TForm1 host(&explorer);
  host.FormCreate();
  ASSERT_EQ(host.TrayIcon(), &tray);
  int ends = 0;
  host.OnTerminate = [&] { ++ends; };
  QMainWindow* window = explorer.Window();
  window->show();

  host.SysHotKey1HotKey(hkHideExplorer);
  QCoreApplication::processEvents();
  EXPECT_FALSE(window->isVisible());
  QWidget console;
  console.show();
  console.close();
  QCoreApplication::processEvents();
  EXPECT_EQ(ends, 0);

  window->show();
  refusal.on = true;
  window->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(ends, 0);
  refusal.on = false;

  window->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(ends, 1);
}

// Closed while an archive run is under way, the window asks the run to stop and the program ends
// once it has: ended at once, the run's progress window would refuse to close and the program
// would stay, unseen, with the archive open.
TEST(HostForm, ClosingTheWindowDuringARunEndsTheProgramOnceTheRunHasStopped) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  RecordingExplorer explorer;
  TForm1 host(&explorer);
  host.FormCreate();
  int ends = 0;
  host.OnTerminate = [&] { ++ends; };
  QMainWindow* window = explorer.Window();
  window->show();
  engine::ClearCancelRequest();
  auto run = std::make_unique<operations::ActivityGate::Token>(operations::TActivity::Job);
  ASSERT_TRUE(run->Entered());
  window->close();
  EXPECT_TRUE(QTest::qWaitFor([] { return engine::CancelRequested(); }, 5000)) << "the run was not asked to stop";
  QTest::qWait(200);
  EXPECT_EQ(ends, 0) << "ended while the run was under way";
  run.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 5000));
  QTest::qWait(200);
  EXPECT_EQ(ends, 1);
  engine::ClearCancelRequest();
}

// The association question is asked with the start-up splash out of the way.
TEST(HostForm, TheSplashIsHiddenBeforeTheAssociationQuestion) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  QWidget splash;
  splash.show();
  std::optional<bool> splashUp;
  ui.AnswerDialog([&](QDialog&) {
    splashUp = splash.isVisible();
    return int(mrCancel);
  });
  RecordingExplorer explorer;
  TForm1 host(&explorer);
  host.Splash = &splash;
  host.FormCreate();
  ASSERT_TRUE(splashUp.has_value()) << "the question was not asked";
  EXPECT_FALSE(*splashUp);
}

// The clip folder of a run that ended abnormally holds entries cut and never pasted: its files
// go to the trash at exit, never simply away; when the trash refuses them the folder stays.
TEST(HostForm, ExitSendsTheClipOfAnEarlierRunToTheTrash) {
  for (const bool trashRefused : {false, true}) {
    SCOPED_TRACE(trashRefused ? "the trash refuses" : "the trash takes them");
    TempEnv env;
    ScriptedUiService ui;
    ScopedUiService use(ui);
    RecordingExplorer explorer;
    TForm1 host(&explorer);
    host.FormCreate();
    host.OnTerminate = [] {};
    const QString temp = host.TempFolder;
    const QString clip = temp + "/" + platform::kClipFolderPrefix + "Xy12Zq";
    WriteTestFile(clip + "/cut.txt", "the only copy");
    WriteTestFile(temp + "/viewed.txt", "a viewed file");
    const QString trash = env.Path("home/.local/share/Trash");
    if (trashRefused)
      WriteTestFile(trash, "a file where the trash would be");
    host.Exit1Click();
    EXPECT_FALSE(QFile::exists(temp + "/viewed.txt"));
    if (trashRefused) {
      EXPECT_EQ(ReadTestFile(clip + "/cut.txt"), "the only copy");
    } else {
      EXPECT_EQ(ReadTestFile(trash + "/files/cut.txt"), "the only copy");
      EXPECT_FALSE(QFileInfo::exists(clip));
    }
  }
}

TEST(HostForm, EachCommandLineFormOpensOrPacksWhatItShould) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  RecordingExplorer explorer;
  TForm1 host(&explorer);
  host.FormCreate();
  const QString dir = env.Path("work");
  QDir().mkpath(dir);
  QDir::setCurrent(dir);

  explorer.calls.clear();
  HandleCommandLine(host, {});
  EXPECT_EQ(explorer.calls, (QStringList{"ShowFolder / ", "Restore"}));  // Open false: the root

  {
    TRegistry reg(HKEY_USERS);
    reg.OpenKey(SettingsSubkey("Folder"), true);
    reg.WriteBool("Open", true);
    reg.WriteString("Path", dir);
    reg.OpenKey(SettingsSubkey("Display"), true);
    reg.WriteString("Display", "vsReport");
  }
  explorer.calls.clear();
  HandleCommandLine(host, {});
  EXPECT_EQ(explorer.calls, (QStringList{"ShowFolder " + dir + " vsReport", "Restore"}));

  explorer.calls.clear();
  HandleCommandLine(host, {"a.zip", "b.txt"});
  EXPECT_EQ(explorer.calls, (QStringList{"OpenArchive " + dir + "/a.zip", "Restore"}));

  explorer.calls.clear();
  HandleCommandLine(host, {"notes.txt", "sub dir"});
  EXPECT_EQ(explorer.calls, (QStringList{"PackFiles " + dir + "/notes.txt|" + dir + "/sub dir", "Restore"}));

  QDir().mkpath(dir + "/folder.zip");  // a folder is packed even when named like an archive
  explorer.calls.clear();
  HandleCommandLine(host, {dir + "/folder.zip"});
  EXPECT_EQ(explorer.calls, (QStringList{"PackFiles " + dir + "/folder.zip", "Restore"}));
}

TEST(HostForm, RecentArchivesThatAreGoneSayNotFound) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  RecordingExplorer explorer;
  TForm1 host(&explorer);
  host.FormCreate();
  host.MRUFileList1->AddItem(env.Path("gone.zip"));
  explorer.calls.clear();
  host.ShowMru(3);  // fewer entries: nothing
  EXPECT_TRUE(ui.CallsOf(Kind::Message).empty());
  host.ShowMru(0);
  ASSERT_EQ(ui.CallsOf(Kind::Message).size(), 1u);
  EXPECT_EQ(ui.calls.back().text, "File " + env.Path("gone.zip") + " not found");
  EXPECT_EQ(ui.calls.back().owner, "Form1");
  EXPECT_TRUE(explorer.calls.isEmpty());
}

// The splash shows at start and is gone once the program runs, whether it starts on its folder
// or with an archive.
TEST(Program, TheSplashStandsDuringTheStartOnly) {
  TempEnv env;
  WriteTestFile(env.Path("x.txt"), "not an archive");
  for (const QStringList& args : {QStringList{}, QStringList{env.Path("x.txt")}}) {
    QProcess program;
    program.start(PARCELON_UNDER_TEST, args);
    QByteArray out;
    while (!out.contains("running with") && program.waitForReadyRead(20000)) out += program.readAllStandardOutput();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(20000));
    out += program.readAllStandardOutput();
    const QByteArray shown = "shown Splash\n";
    ASSERT_TRUE(out.contains(shown)) << out.toStdString();
    EXPECT_LT(out.indexOf(shown), out.indexOf("Restore")) << out.toStdString();
    const qsizetype running = out.indexOf("running with");
    ASSERT_GE(running, 0) << out.toStdString();
    EXPECT_FALSE(out.mid(running, out.indexOf('\n', running) - running).contains("Splash")) << out.toStdString();
  }
}

// At a first start the association question is asked with the splash gone from the screen.
TEST(Program, TheSplashGoesBeforeTheAssociationQuestion) {
  TempEnv env;
  QProcess program;
  program.start(PARCELON_UNDER_TEST, {});
  QByteArray out;
  while (!out.contains("Restore") && program.waitForReadyRead(20000)) out += program.readAllStandardOutput();
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(20000));
  out += program.readAllStandardOutput();
  const qsizetype shown = out.indexOf("shown Splash\n"), asked = out.indexOf("asked Association\n");
  ASSERT_GE(shown, 0) << out.toStdString();
  ASSERT_GT(asked, shown) << out.toStdString();
  const qsizetype hidden = out.indexOf("hidden Splash\n", shown);
  EXPECT_TRUE(hidden >= 0 && hidden < asked) << out.toStdString();
}

TEST(Program, ASecondStartBringsTheFirstForwardAndEnds) {
  TempEnv env;
  QProcess first;
  first.start(PARCELON_UNDER_TEST, {});
  // Started without parameters: the explorer comes forward once.
  QByteArray out;
  while (!out.contains("Restore") && first.waitForReadyRead(20000)) out += first.readAllStandardOutput();
  ASSERT_TRUE(out.contains("Restore")) << out.toStdString() << first.readAllStandardError().toStdString();

  QProcess second;
  second.start(PARCELON_UNDER_TEST, {env.Path("x.zip")});
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 0);
  const QByteArray said = second.readAllStandardOutput();
  EXPECT_TRUE(said.contains("message: \"Parcelon\" was already started...")) << said.toStdString();
  EXPECT_FALSE(said.contains("OpenArchive"));

  out.clear();
  while (!out.contains("Restore") && first.waitForReadyRead(20000)) out += first.readAllStandardOutput();
  EXPECT_TRUE(out.contains("Restore"));  // the first copy came forward
  first.terminate();
  first.waitForFinished(10000);
}

}  // namespace
