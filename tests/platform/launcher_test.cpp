#include "platform/desktop/launcher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include <fstream>

#include "platform/core/raw_path.h"
#include "platform/desktop/scripted_ui_service.h"
#include "test_env.h"

using namespace platform;

namespace {


// A file whose name is these bytes (not UTF-8: Qt's own file names cannot make it).
void WriteRawNamedFile(const QByteArray& name, const QByteArray& data) {
  std::ofstream out(name.toStdString(), std::ios::binary);
  out << data.toStdString();
  ASSERT_TRUE(out.good()) << name.toStdString();
}

// Waits (bounded) for a file that a started program makes.
bool AppearsWithin(const QString& path, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!QFileInfo::exists(path)) {
    if (clock.elapsed() > ms) return false;
    QThread::msleep(20);
  }
  return true;
}

TEST(DesktopExec, BecomesAnArgumentList) {
  struct Case {
    QString exec;
    QStringList args;
  };
  const QString f = "/tmp/a b;$(x).txt";
  const Case cases[] = {
      {"gedit %U", {"gedit", f}},
      {"kate -b %u --new", {"kate", "-b", f, "--new"}},
      {"\"/opt/My Editor/edit\" --file=%f", {"/opt/My Editor/edit", "--file=" + f}},
      {"mousepad", {"mousepad", f}},
      {"env \"A=\\\\$HOME\" app %F %i %c", {"env", "A=$HOME", "app", f}},
      {"app 100%%", {"app", "100%", f}},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopExecArguments(c.exec, f), c.args) << c.exec.toStdString();
}

TEST(DesktopExec, TheDefaultTextApplicationComesFromMimeappsList) {
  TempEnv env;
  env.Set("XDG_DATA_DIRS", env.Path("sys"));
  env.Set("XDG_CONFIG_DIRS", env.Path("etc"));
  WriteTestFile(env.Path("sys/applications/editor.desktop"), "[Desktop Entry]\nType=Application\nExec=editor %f\n");
  WriteTestFile(env.Path("sys/applications/other.desktop"), "[Desktop Entry]\nName=x\nExec=other %U\n");
  WriteTestFile(env.Path("sys/applications/mimeinfo.cache"), "[MIME Cache]\ntext/plain=editor.desktop;\n");
  EXPECT_EQ(DefaultApplicationExec("text/plain"), "editor %f");  // no default: the first that can
  WriteTestFile(env.Path("home/.config/mimeapps.list"),
        "[Added Associations]\ntext/plain=x.desktop\n[Default Applications]\ntext/plain=gone.desktop;other.desktop\n");
  EXPECT_EQ(DefaultApplicationExec("text/plain"), "other %U");
  EXPECT_EQ(DefaultApplicationExec("image/png"), "");
}

TEST(ProcessLauncher, PassesArgumentsWithoutAShell) {
  TempEnv env;
  const QString odd = env.Path("a b; touch injected $(touch injected2)");
  ProcessLauncher().Run("touch", {odd}, env.Root());
  ASSERT_TRUE(AppearsWithin(odd, 10000));
  EXPECT_FALSE(QFileInfo::exists(env.Path("injected")));
  EXPECT_FALSE(QFileInfo::exists(env.Root() + "/injected2"));
}

TEST(ProcessLauncher, OpensTextWithTheDefaultTextApplication) {
  TempEnv env;
  env.Set("XDG_DATA_DIRS", env.Path("sys"));
  env.Set("XDG_CONFIG_DIRS", env.Path("etc"));
  const QString copy = env.Path("seen.txt");
  WriteTestFile(env.Path("home/.local/share/applications/copier.desktop"),
        "[Desktop Entry]\nType=Application\nExec=cp %f " + copy.toUtf8() + "\n");
  WriteTestFile(env.Path("home/.config/mimeapps.list"), "[Default Applications]\ntext/plain=copier.desktop\n");
  WriteTestFile(env.Path("-note.log"), "hello");
  QDir::setCurrent(env.Root());
  ASSERT_TRUE(ProcessLauncher().OpenAsText("-note.log"));  // absolute, never an option
  EXPECT_EQ(ReadTestFileWhen(copy, "hello"), "hello");
}

// An editor whose desktop entry says Terminal=true runs in the desktop's terminal emulator;
// without one the file shows in the built-in viewer. A program that cannot be started (the
// editor, xdg-open, lp) is reported.
TEST(ProcessLauncher, TerminalEditorsGetATerminalAndMissingProgramsAreReported) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  env.Set("XDG_DATA_DIRS", env.Path("sys"));
  env.Set("XDG_CONFIG_DIRS", env.Path("etc"));
  env.Set("PATH", env.Path("bin"));
  const QString args = env.Path("terminal-args");
  WriteTestFile(env.Path("home/.local/share/applications/tvi.desktop"),
                "[Desktop Entry]\nType=Application\nExec=tvi %F\nTerminal=true\n");
  WriteTestFile(env.Path("home/.config/mimeapps.list"), "[Default Applications]\ntext/plain=tvi.desktop\n");
  const QString note = env.Path("note.txt");
  WriteTestFile(note, "hello");
  auto viewers = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->objectName() == "TextViewer" && w->isVisible();
    return n;
  };

  // No terminal emulator: the built-in viewer, and tvi is never started.
  ASSERT_TRUE(ProcessLauncher().OpenAsText(note));
  EXPECT_EQ(viewers(), 1);
  EXPECT_TRUE(ui.CallsOf(ScriptedUiService::Kind::Message).empty());

  // With one: tvi runs inside it.
  WriteTestFile(env.Path("bin/x-terminal-emulator"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.toUtf8() + "'\n");
  QFile::setPermissions(env.Path("bin/x-terminal-emulator"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  ASSERT_TRUE(ProcessLauncher().OpenAsText(note));
  EXPECT_EQ(ReadTestFileWhen(args, "-e\ntvi\n" + note.toUtf8() + "\n"), "-e\ntvi\n" + note.toUtf8() + "\n");
  EXPECT_EQ(viewers(), 1);

  // A default editor that is not there: said, and the file still shows.
  WriteTestFile(env.Path("home/.local/share/applications/tvi.desktop"),
                "[Desktop Entry]\nType=Application\nExec=no-such-editor %f\n");
  ASSERT_TRUE(ProcessLauncher().OpenAsText(note));
  EXPECT_EQ(viewers(), 2);
  // xdg-open and lp are not on this PATH.
  EXPECT_FALSE(ProcessLauncher().Open(note));
  EXPECT_FALSE(ProcessLauncher().Print(note));
  const auto said = ui.CallsOf(ScriptedUiService::Kind::Message);
  ASSERT_EQ(said.size(), 3u);
  EXPECT_EQ(said[0].text, "The program \"no-such-editor\" could not be started.");
  EXPECT_EQ(said[1].text, "The program \"xdg-open\" could not be started.");
  EXPECT_EQ(said[2].text, "The program \"lp\" could not be started.");
  for (const auto& m : said) {
    EXPECT_EQ(m.caption, "Parcelon");
    EXPECT_EQ(m.icon, MsgIcon::Error);
  }
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "TextViewer") w->close();
}

// Opening a file (a double click on an entry, a downloaded file) goes through xdg-open, except
// when the file's application runs in a terminal and the desktop has none: started so, it would
// show nothing. A text file then shows in the built-in viewer, as with Ctrl+N; anything else is
// said. With a terminal, or an application of its own window, xdg-open runs as ever.
TEST(ProcessLauncher, OpeningAFileForATerminalProgramWithoutATerminalIsNeverSilent) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  // The MIME types come from the system's database; the applications from the test's folders.
  env.Set("XDG_DATA_DIRS", env.Path("sys") + ":/usr/share");
  env.Set("XDG_CONFIG_DIRS", env.Path("etc"));
  env.Set("PATH", env.Path("bin"));
  const QString opened = env.Path("xdg-open-args");
  WriteTestFile(env.Path("bin/xdg-open"), "#!/bin/sh\nprintf '%s %s\\n' \"$PWD\" \"$@\" >> '" + opened.toUtf8() + "'\n");
  QFile::setPermissions(env.Path("bin/xdg-open"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  WriteTestFile(env.Path("home/.local/share/applications/tvi.desktop"),
                "[Desktop Entry]\nType=Application\nExec=tvi %F\nTerminal=true\n");
  WriteTestFile(env.Path("home/.local/share/applications/pictures.desktop"),
                "[Desktop Entry]\nType=Application\nExec=pictures %f\n");
  WriteTestFile(env.Path("home/.config/mimeapps.list"),
                "[Default Applications]\ntext/plain=tvi.desktop\nimage/png=tvi.desktop\n");
  const QString note = env.Path("temp/note.txt"), picture = env.Path("temp/picture.png");
  WriteTestFile(note, "hello");
  WriteTestFile(picture, "\x89PNG\r\n\x1a\n");
  auto viewers = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->objectName() == "TextViewer" && w->isVisible();
    return n;
  };
  auto said = [&] {
    QStringList texts;
    for (const auto& m : ui.CallsOf(ScriptedUiService::Kind::Message)) texts << m.text;
    return texts;
  };

  // No terminal emulator: the text shows in the viewer, the picture is said; xdg-open never runs.
  EXPECT_TRUE(ProcessLauncher().OpenIn(note, env.Path("temp")));
  EXPECT_EQ(viewers(), 1);
  EXPECT_EQ(said(), QStringList{});
  EXPECT_FALSE(ProcessLauncher().Open(picture));
  EXPECT_EQ(viewers(), 1);
  EXPECT_EQ(said(), QStringList{"\"picture.png\" could not be opened: its application runs in a terminal, and there "
                                "is none."});
  EXPECT_FALSE(QFileInfo::exists(opened));

  // An application with a window of its own, and a terminal program once there is a terminal:
  // xdg-open, in the folder asked for.
  WriteTestFile(env.Path("home/.config/mimeapps.list"),
                "[Default Applications]\ntext/plain=tvi.desktop\nimage/png=pictures.desktop\n");
  EXPECT_TRUE(ProcessLauncher().OpenIn(picture, env.Path("temp")));
  const QByteArray first = (env.Path("temp") + " " + picture + "\n").toUtf8();
  EXPECT_EQ(ReadTestFileWhen(opened, first), first);
  WriteTestFile(env.Path("bin/x-terminal-emulator"), "#!/bin/sh\n");
  QFile::setPermissions(env.Path("bin/x-terminal-emulator"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QByteArray both = first + (env.Path("temp") + " " + note + "\n").toUtf8();
  EXPECT_TRUE(ProcessLauncher().OpenIn(note, env.Path("temp")));
  EXPECT_EQ(ReadTestFileWhen(opened, both), both);
  EXPECT_EQ(viewers(), 1);
  EXPECT_EQ(said().size(), 1);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "TextViewer") w->close();
}

// A file's application is that of its type, else of the nearest parent type: README
// (text/x-readme), a log and a Markdown file are text/plain to a desktop that names an editor for
// text/plain only. When xdg-open finds nothing for a file (a web page with no browser, the help
// file at F1), the user is told once it gives up. Names that are not UTF-8 reach the programs,
// and the built-in viewer, by their bytes.
TEST(ProcessLauncher, TypesOpenThroughTheirParentsAndWhatNothingOpensIsSaid) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  // The MIME types come from the system's database, and the applications only from the test's
  // folders (the system's own may name an editor for text/plain).
  QDir().mkpath(env.Path("sys"));
  ASSERT_TRUE(QFile::link("/usr/share/mime", env.Path("sys/mime")));
  env.Set("XDG_DATA_DIRS", env.Path("sys"));
  env.Set("XDG_CONFIG_DIRS", env.Path("etc"));
  env.Set("PATH", env.Path("bin"));
  const QString opened = env.Path("xdg-open-args");
  auto xdgOpen = [&](const QByteArray& status) {
    WriteTestFile(env.Path("bin/xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.toUtf8() + "'\nexit " + status + "\n");
    QFile::setPermissions(env.Path("bin/xdg-open"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  };
  WriteTestFile(env.Path("home/.local/share/applications/tvi.desktop"),
                "[Desktop Entry]\nType=Application\nExec=tvi %F\nTerminal=true\n");
  WriteTestFile(env.Path("home/.config/mimeapps.list"), "[Default Applications]\ntext/plain=tvi.desktop\n");
  auto viewers = [] {
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "TextViewer" && w->isVisible()) texts << w->findChild<QPlainTextEdit*>()->toPlainText();
    texts.sort();
    return texts;
  };
  auto said = [&] {
    QStringList texts;
    for (const auto& m : ui.CallsOf(ScriptedUiService::Kind::Message)) texts << m.text;
    return texts;
  };
  xdgOpen("0");

  // The editor of text/plain runs in a terminal and there is none: each shows in the viewer.
  const char* texts[] = {"README", "server.log", "notes.md", "plain.txt"};
  for (const char* name : texts) WriteTestFile(env.Path(name), QByteArray("text of ") + name);
  for (const char* name : texts) EXPECT_TRUE(ProcessLauncher().Open(env.Path(name))) << name;
  QStringList expected;
  for (const char* name : texts) expected << QString("text of ") + name;
  expected.sort();
  EXPECT_EQ(viewers(), expected);
  EXPECT_EQ(said(), QStringList{});
  EXPECT_FALSE(QFileInfo::exists(opened));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "TextViewer") w->close();

  // So also a name that is not UTF-8, read by its bytes.
  const QByteArray rawText = QFile::encodeName(env.Path("caf")) + "\xE9.txt";
  WriteRawNamedFile(rawText, "caf\xC3\xA9 au lait");
  EXPECT_TRUE(ProcessLauncher().OpenAsText(PathFromBytes(rawText)));
  EXPECT_EQ(viewers(), QStringList{QString::fromUtf8("caf\xC3\xA9 au lait")});
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "TextViewer") w->close();

  // With no application for a web page nor for its parent text/plain, xdg-open gives up on it,
  // and on the help file: said once it ends.
  WriteTestFile(env.Path("home/.config/mimeapps.list"), "[Default Applications]\n");
  const QByteArray rawPage = QFile::encodeName(env.Path("p")) + "\xE2ge.html";
  WriteTestFile(env.Path("page.html"), "<html></html>");
  WriteRawNamedFile(rawPage, "<html></html>");
  WriteTestFile(env.Path("Parcelonhelp.html"), "<html></html>");
  xdgOpen("3");
  EXPECT_TRUE(ProcessLauncher().Open(env.Path("page.html")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return said().size() == 1; }, 10000));
  EXPECT_TRUE(ProcessLauncher().Open(PathFromBytes(rawPage)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return said().size() == 2; }, 10000));
  EXPECT_TRUE(ProcessLauncher().OpenAt(env.Path("Parcelonhelp.html"), "context-7"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return said().size() == 3; }, 10000));
  EXPECT_EQ(said(), (QStringList{"\"page.html\" could not be opened.",
                                 QString::fromUtf8("\"p\xC3\xA2ge.html\" could not be opened."),
                                 "\"Parcelonhelp.html\" could not be opened."}));
  for (const auto& m : ui.CallsOf(ScriptedUiService::Kind::Message)) {
    EXPECT_EQ(m.caption, "Parcelon");
    EXPECT_EQ(m.icon, MsgIcon::Error);
  }
  // xdg-open had each file by its bytes.
  const QByteArray three = QFile::encodeName(env.Path("page.html")) + "\n" + rawPage + "\n" +
                           QFile::encodeName(env.Path("Parcelonhelp.html")) + "\n";
  EXPECT_EQ(ReadTestFile(opened), three);

  // A file xdg-open opens is not said: only the next one it gives up on.
  xdgOpen("0");
  EXPECT_TRUE(ProcessLauncher().Open(env.Path("page.html")));
  const QByteArray four = three + QFile::encodeName(env.Path("page.html")) + "\n";
  EXPECT_EQ(ReadTestFileWhen(opened, four), four);
  xdgOpen("3");
  EXPECT_TRUE(ProcessLauncher().Open(env.Path("plain.txt")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return said().size() == 4; }, 10000));
  EXPECT_EQ(said().value(3), "\"plain.txt\" could not be opened.");
}

// The default editor gets a name that is not UTF-8 by its bytes.
TEST(ProcessLauncher, TheEditorGetsANameThatIsNotUtf8ByItsBytes) {
  TempEnv env;
  env.Set("XDG_DATA_DIRS", env.Path("sys"));
  env.Set("XDG_CONFIG_DIRS", env.Path("etc"));
  const QString copy = env.Path("seen.txt");
  WriteTestFile(env.Path("home/.local/share/applications/copier.desktop"),
                "[Desktop Entry]\nType=Application\nExec=cp %f " + copy.toUtf8() + "\n");
  WriteTestFile(env.Path("home/.config/mimeapps.list"), "[Default Applications]\ntext/plain=copier.desktop\n");
  const QString raw = PathFromBytes(QFile::encodeName(env.Path("na")) + "\xEFve.txt");
  WriteRawNamedFile(PathBytes(raw), "naive");
  ASSERT_TRUE(ProcessLauncher().OpenAsText(raw));
  EXPECT_EQ(ReadTestFileWhen(copy, "naive"), "naive");
}

TEST(RecordingLauncher, RecordsInsteadOfStarting) {
  RecordingLauncher rec;
  ScopedLauncher use(rec);
  Launch().Open("/x/a.txt");
  Launch().Print("/x/a.txt");
  Launch().Run("prog", {"-a", "b c"}, "/x");
  ASSERT_EQ(rec.calls.size(), 3u);
  EXPECT_EQ(rec.calls[1].kind, RecordingLauncher::Kind::Print);
  EXPECT_EQ(rec.calls[2].args, (QStringList{"-a", "b c"}));
  EXPECT_EQ(rec.calls[2].workingDir, "/x");
}

TEST(Launcher, OpensOnlyWebAddressesAsUrls) {
  const struct {
    const char* url;
    bool web;
  } cases[] = {
      {"http://example.com", true},       {"HTTPS://Example.com/a", true}, {"ftp://host/file", true},
      {"http://", false},                 {"file:///tmp/http.desktop", false}, {"/usr/share/http", false},
      {"javascript:http://x", false},     {"www.example.com", false},      {"", false},
  };
  RecordingLauncher rec;
  ScopedLauncher use(rec);
  for (const auto& c : cases) {
    EXPECT_EQ(IsWebAddress(c.url), c.web) << c.url;
    EXPECT_EQ(Launch().OpenUrl(c.url), c.web) << c.url;
    // The real launcher refuses the same addresses before it starts anything.
    if (!c.web) { EXPECT_FALSE(ProcessLauncher().OpenUrl(c.url)) << c.url; }
  }
  ASSERT_EQ(rec.calls.size(), std::size(cases));
  EXPECT_EQ(rec.calls[0].kind, RecordingLauncher::Kind::OpenUrl);
  EXPECT_EQ(rec.calls[0].target, "http://example.com");
}

}  // namespace
