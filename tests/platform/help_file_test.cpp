// The help file: opened beside the programs at the section of a help context, F1 and the
// caption's help button of a window with a context, a clear message when the file is missing,
// and the desktop's browser given the section in the file's address.
#include "platform/desktop/help_file.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "platform/desktop/launcher.h"
#include "platform/desktop/scripted_ui_service.h"
#include "test_env.h"

using namespace platform;
using Kind = ScriptedUiService::Kind;

namespace {

class HelpFile : public ::testing::Test {
 protected:
  void SetUp() override {
    env.Set("PARCELON_PROGRAM_DIR", env.Path("bin"));
    WriteTestFile(env.Path("bin/Parcelonhelp.html"), "<html></html>");
  }
  // The launcher's calls as "FILE#SECTION".
  QStringList Opened() const {
    QStringList out;
    for (const auto& c : launcher.calls) {
      EXPECT_EQ(c.kind, RecordingLauncher::Kind::Open);
      out << c.target + "#" + c.args.value(0);
    }
    return out;
  }
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService useUi{ui};
  RecordingLauncher launcher;
  ScopedLauncher useLauncher{launcher};
};

TEST_F(HelpFile, OpensTheFileBesideTheProgramsAtTheContextsSection) {
  const QString file = env.Path("bin/Parcelonhelp.html");
  EXPECT_EQ(HelpFilePath(), file);
  const struct {
    int context;
    const char* section;
  } table[] = {{0, ""}, {3, "context-3"}, {50, "context-50"}, {68, "context-68"}};
  for (const auto& row : table) {
    launcher.calls.clear();
    EXPECT_TRUE(ShowHelp(nullptr, row.context));
    EXPECT_EQ(Opened(), QStringList{file + "#" + row.section});
  }
  EXPECT_TRUE(ui.CallsOf(Kind::Message).empty());
}

TEST_F(HelpFile, AMissingFileOrNoProgramToShowItIsSaid) {
  launcher.Result = false;
  EXPECT_FALSE(ShowHelp(nullptr, 3));
  ASSERT_EQ(ui.CallsOf(Kind::Message).size(), 1u);
  EXPECT_TRUE(ui.CallsOf(Kind::Message)[0].text.contains("Parcelonhelp.html"));

  QFile::remove(env.Path("bin/Parcelonhelp.html"));
  launcher.calls.clear();
  EXPECT_FALSE(ShowHelp(nullptr, 3));
  EXPECT_TRUE(launcher.calls.empty());
  ASSERT_EQ(ui.CallsOf(Kind::Message).size(), 2u);
  const auto box = ui.CallsOf(Kind::Message)[1];
  EXPECT_EQ(box.caption, "Parcelon");
  EXPECT_EQ(box.text, "The help file " + env.Path("bin/Parcelonhelp.html") + " was not found.");
  EXPECT_EQ(box.icon, MsgIcon::Error);
}

TEST_F(HelpFile, F1AndTheCaptionButtonOpenTheHelpOfTheWindowTheyArePressedIn) {
  QDialog withContext, without;
  auto* edit = new QLineEdit(&withContext);
  (new QVBoxLayout(&withContext))->addWidget(edit);
  auto* other = new QLineEdit(&without);
  SetHelpContext(&withContext, 45);
  EXPECT_TRUE(withContext.windowFlags() & Qt::WindowContextHelpButtonHint);

  // F1 in a control of the dialog; with a modifier it is some other key; in a window without a
  // context it does nothing.
  QTest::keyClick(edit, Qt::Key_F1);
  QTest::keyClick(edit, Qt::Key_F1, Qt::ShiftModifier);
  QTest::keyClick(other, Qt::Key_F1);
  EXPECT_EQ(Opened(), QStringList{env.Path("bin/Parcelonhelp.html#context-45")});

  // The caption's help button starts "what's this" mode in the active window: the help shows
  // instead, and the mode ends.
  launcher.calls.clear();
  withContext.show();
  withContext.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&withContext));
  QWhatsThis::enterWhatsThisMode();
  QTRY_COMPARE(int(launcher.calls.size()), 1);
  EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
  EXPECT_EQ(Opened(), QStringList{env.Path("bin/Parcelonhelp.html#context-45")});
}

TEST(ProcessLauncherAt, GivesTheBrowserTheFilesAddressWithItsSection) {
  TempEnv env;
  env.Set("XDG_DATA_DIRS", env.Path("sys"));
  env.Set("XDG_CONFIG_DIRS", env.Path("etc"));
  const QString seen = env.Path("seen.txt");
  WriteTestFile(env.Path("browser.sh"), "#!/bin/sh\nprintf '%s\\n' \"$@\" >" + seen.toUtf8() + "\n");
  QFile::setPermissions(env.Path("browser.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  WriteTestFile(env.Path("home/.local/share/applications/browser.desktop"),
                "[Desktop Entry]\nType=Application\nExec=" + env.Path("browser.sh").toUtf8() + " %u\n");
  WriteTestFile(env.Path("home/.config/mimeapps.list"), "[Default Applications]\ntext/html=browser.desktop\n");
  WriteTestFile(env.Path("a page.html"), "<html></html>");
  ASSERT_TRUE(ProcessLauncher().OpenAt(env.Path("a page.html"), "context-10"));
  const QByteArray expected =
      (QUrl::fromLocalFile(env.Path("a page.html")).toString(QUrl::FullyEncoded) + "#context-10\n").toUtf8();
  EXPECT_EQ(ReadTestFileWhen(seen, expected), expected);
}

}  // namespace
