/*
 * Tests the desktop shell registration in a temporary environment: the start-menu entries, the
 * MIME associations and package, the file-manager verb files and the autostart entry, including
 * that each undo step restores what was there before. Each test builds a TempEnv, may put small
 * executable scripts into a program folder and point PARCELON_PROGRAM_DIR at it, then calls the
 * shell functions and reads their files back. Whether parcelpeek is among the installed programs
 * decides which entry handles the archive types. ExpectValid runs desktop-file-validate on the
 * written entries, so that tool must be on the PATH.
 */
#include "explorer/host/shell_integration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "test_env.h"

namespace {



// desktop-file-validate must accept the file without a word (the tool is required).
void ExpectValid(const QString& file) {
  QProcess p;
  // waitForStarted fails when the program cannot be run at all, which is why that assertion
  // carries the hint about installing it.
  p.start("desktop-file-validate", {file});
  ASSERT_TRUE(p.waitForStarted(10000)) << "desktop-file-validate is missing (scripts/setup-deps.sh installs it)";
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 0) << file.toStdString();
  // The output is checked apart from the exit code, so warnings or hints printed with status 0
  // also fail the test.
  EXPECT_EQ(p.readAllStandardOutput() + p.readAllStandardError(), "") << file.toStdString();
}

// A program folder holding stand-ins for the installed programs.
void InstallPrograms(TempEnv& env, const QStringList& programs) {
  for (const QString& p : programs) {
    WriteTestFile(env.Path("bin/" + p), "#!/bin/sh\n");
    // Owner read, write and execute only, so each file is an executable program at the expected
    // place.
    QFile(env.Path("bin/" + p)).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The shell functions look up the installed programs through this variable, so every Exec line
  // below is expected to hold paths under env's "bin" folder.
  env.Set("PARCELON_PROGRAM_DIR", env.Path("bin"));
}

// With only parcelon present, its own entry takes over the archive types and no viewer entry,
// association or verb names parcelpeek.
TEST(ShellIntegration, WithoutTheViewerParcelonItselfOpensTheArchiveTypes) {
  TempEnv env;
  InstallPrograms(env, {"parcelon"});
  ASSERT_TRUE(shell::WriteStartMenuEntry());
  ASSERT_TRUE(shell::RegisterFileTypes());
  ASSERT_TRUE(shell::RegisterVerbs());
  ASSERT_TRUE(shell::SetAutostart(true));
  const QString entry = shell::ApplicationsFolder() + "/parcelon.desktop";
  ExpectValid(entry);
  ExpectValid(shell::AutostartFile());
  EXPECT_FALSE(QFile::exists(shell::ApplicationsFolder() + "/parcelpeek.desktop"));
  // %F: the main program's entry accepts several files per start, unlike the viewer's %f below.
  EXPECT_TRUE(ReadTestFile(entry).contains("Exec=" + env.Path("bin/parcelon").toUtf8() + " %F"));
  EXPECT_TRUE(ReadTestFile(entry).contains("application/zip;"));
  const QByteArray list = ReadTestFile(shell::MimeappsList());
  EXPECT_TRUE(list.contains("application/zip=parcelon.desktop;")) << list.toStdString();
  EXPECT_FALSE(list.contains("parcelpeek"));
  EXPECT_FALSE(ReadTestFile(shell::ServiceMenuFile()).contains("parcelpeek"));

  // Undoing the file types must remove parcelon.desktop from every association line in the list.
  ASSERT_TRUE(shell::UnregisterFileTypes());
  EXPECT_FALSE(ReadTestFile(shell::MimeappsList()).contains("parcelon.desktop"));
}

TEST(ShellIntegration, TheViewerOpensTheArchiveTypesWhenInstalled) {
  TempEnv env;
  InstallPrograms(env, {"parcelon", "parcelpeek"});
  ASSERT_TRUE(shell::WriteStartMenuEntry());
  ASSERT_TRUE(shell::RegisterFileTypes());
  ASSERT_TRUE(shell::SetAutostart(true));
  ExpectValid(shell::ApplicationsFolder() + "/parcelon.desktop");
  ExpectValid(shell::ApplicationsFolder() + "/parcelpeek.desktop");
  ExpectValid(shell::AutostartFile());
  const QByteArray peek = ReadTestFile(shell::ApplicationsFolder() + "/parcelpeek.desktop");
  // The viewer takes one file per start (%f), the file-manager verbs likewise.
  EXPECT_TRUE(peek.contains("Exec=" + env.Path("bin/parcelpeek").toUtf8() + " %f")) << peek.toStdString();
  EXPECT_TRUE(peek.contains("application/zip;")) << peek.toStdString();
  EXPECT_TRUE(peek.contains("application/x-parcelon-bh;"));
  EXPECT_FALSE(peek.contains("text/x-uuencode"));  // encoded types only get the icon
  // Both programs show the one icon the start-menu entry installs.
  EXPECT_TRUE(peek.contains("Icon=parcelon\n")) << peek.toStdString();
  EXPECT_TRUE(QFile::exists(shell::IconFile(48)));
  EXPECT_TRUE(ReadTestFile(shell::MimeappsList()).contains("application/zip=parcelpeek.desktop;"));
  const QByteArray xml = ReadTestFile(shell::MimePackageFile());
  // The glob is matched regardless of letter case, so "x.Q_P" is recognised as well as "x.q_p".
  EXPECT_TRUE(xml.contains("<glob pattern=\"*.q_p\" case-sensitive=\"false\"/>"));
  EXPECT_TRUE(xml.contains("<icon name=\"parcelon\"/>"));
}

// Each verb is offered on its own kind of item and takes one item per start (%f): "Compress" on
// folders, "Add to archive file" on files, "Extract" on the archive types only.
TEST(ShellIntegration, EachVerbIsOfferedOnItsKindOfItemOneItemPerStart) {
  TempEnv env;
  InstallPrograms(env, {"parcelon", "parcelpeek"});
  // A leftover single verb file in the service-menu folder is planted first; RegisterVerbs must
  // delete it while writing the three per-verb files.
  WriteTestFile(QFileInfo(shell::ServiceMenuFile()).path() + "/parcelon.desktop", "[Desktop Entry]\n");
  ASSERT_TRUE(shell::RegisterVerbs());
  EXPECT_FALSE(QFile::exists(QFileInfo(shell::ServiceMenuFile()).path() + "/parcelon.desktop"))
      << "the file of the verbs offered on everything is gone";
  const struct {
    const char* name;
    QStringList offeredOn, notOn;
  } verbs[] = {
      {"Compress with Parcelon", {"inode/directory"}, {"all/allfiles", "application/zip", "all/all"}},
      {"Add to archive file", {"all/allfiles"}, {"inode/directory", "all/all"}},
      {"Extract with Parcelon", {"application/zip", "application/x-lha", "application/x-parcelon-bh"},
       {"text/plain", "all/allfiles", "inode/directory", "all/all", "text/x-uuencode"}},
  };
  // The loop pairs files[i] with verbs[i], so this relies on ServiceMenuFiles returning the files
  // in the order Compress, Add, Extract.
  const QStringList files = shell::ServiceMenuFiles();
  ASSERT_EQ(files.size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(verbs[i].name);
    const QString text = QString::fromUtf8(ReadTestFile(files[i]));
    EXPECT_TRUE(text.contains(QString("\nName=") + verbs[i].name + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nExec=" + env.Path("bin/parcelpeek") + " %f\n")) << text.toStdString();
    // Exactly one Exec line, so no verb file carries a second action.
    EXPECT_EQ(text.count("\nExec="), 1);
    QStringList types;
    for (const QString& line : text.split('\n'))
      if (line.startsWith("MimeType=")) types = line.mid(9).split(';', Qt::SkipEmptyParts);
    for (const QString& t : verbs[i].offeredOn) EXPECT_TRUE(types.contains(t)) << t.toStdString();
    for (const QString& t : verbs[i].notOn) EXPECT_FALSE(types.contains(t)) << t.toStdString();
  }
  ASSERT_TRUE(shell::UnregisterVerbs());
  for (const QString& f : files) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
}

TEST(ShellIntegration, AnExistingStartMenuEntryIsNeverRewritten) {
  TempEnv env;
  const QString entry = shell::ApplicationsFolder() + "/parcelon.desktop";
  // A hand-made entry pointing elsewhere must survive WriteStartMenuEntry untouched.
  WriteTestFile(entry, "[Desktop Entry]\nType=Application\nName=Mine\nExec=/old/place/parcelon\n");
  ASSERT_TRUE(shell::WriteStartMenuEntry());
  EXPECT_TRUE(ReadTestFile(entry).contains("/old/place/parcelon"));
}

TEST(ShellIntegration, EveryRegistrationCanBeUndoneLeavingOtherEntries) {
  TempEnv env;
  InstallPrograms(env, {"parcelon", "parcelpeek"});
  // A list with a foreign default for application/zip, plus unrelated lines that must outlive both
  // registration and undo.
  WriteTestFile(shell::MimeappsList(),
        "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
        "[Default Applications]\napplication/zip=ark.desktop;\nimage/png=eog.desktop;\n");
  ASSERT_TRUE(shell::RegisterFileTypes());
  ASSERT_TRUE(shell::RegisterVerbs());
  ASSERT_TRUE(shell::SetAutostart(true));
  QByteArray list = ReadTestFile(shell::MimeappsList());
  // The viewer is put in front of the former default on the same line, which is what lets the undo
  // step bring ark.desktop back alone.
  EXPECT_TRUE(list.contains("application/zip=parcelpeek.desktop;ark.desktop;"));
  EXPECT_TRUE(list.contains("image/png=eog.desktop;"));
  EXPECT_TRUE(QFile::exists(shell::ServiceMenuFile()));
  EXPECT_TRUE(shell::AutostartOn());

  ASSERT_TRUE(shell::UnregisterFileTypes());
  ASSERT_TRUE(shell::UnregisterVerbs());
  ASSERT_TRUE(shell::SetAutostart(false));
  list = ReadTestFile(shell::MimeappsList());
  EXPECT_FALSE(list.contains("parcelpeek")) << list.toStdString();
  EXPECT_TRUE(list.contains("image/png=eog.desktop;"));
  EXPECT_TRUE(list.contains("text/plain=gedit.desktop;"));
  EXPECT_TRUE(list.contains("application/zip=ark.desktop;"));  // the former default is back
  EXPECT_FALSE(QFile::exists(shell::ApplicationsFolder() + "/parcelpeek.desktop"));
  EXPECT_FALSE(QFile::exists(shell::MimePackageFile()));
  EXPECT_FALSE(QFile::exists(shell::ServiceMenuFile()));
  EXPECT_FALSE(shell::AutostartOn());
}

TEST(ShellIntegration, ExecArgumentsAreQuotedWhenNeeded) {
  // A path without spaces or special characters stays unquoted.
  EXPECT_EQ(shell::QuoteExecArgument("/usr/bin/parcelon"), "/usr/bin/parcelon");
  EXPECT_EQ(shell::QuoteExecArgument("/opt/My Apps/parcelon"), "\"/opt/My Apps/parcelon\"");
  // "$" forces quoting and gets a backslash; the backslash itself is then doubled, giving "/a\\$b"
  // inside quotes.
  EXPECT_EQ(shell::QuoteExecArgument("/a$b"), "\"/a\\\\$b\"");
}

}  // namespace
