// The small file services: case-insensitive look-up, shortcuts as links, the folder scanner.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "platform/core/file_scan.h"
#include "platform/core/name_lookup.h"
#include "platform/core/shell_link.h"
#include "test_env.h"

using namespace platform;

namespace {


QStringList Names(const QStringList& paths, const QString& root) {
  QStringList out;
  for (const QString& p : paths) out << QDir(root).relativeFilePath(p);
  return out;
}

TEST(NameLookup, ExactNameFirstThenAnyCaseInTheSameFolder) {
  TempEnv env;
  const QString dir = env.Path("v");
  WriteTestFile(dir + "/backup.2024.arj");
  WriteTestFile(dir + "/BACKUP.2024.A01");
  WriteTestFile(dir + "/Data.zip");
  WriteTestFile(dir + "/data.ZIP");
  EXPECT_EQ(FindFileNoCase(dir + "/backup.2024.a01"), dir + "/BACKUP.2024.A01");
  EXPECT_EQ(FindFileNoCase(dir + "/data.ZIP"), dir + "/data.ZIP");  // exact wins
  EXPECT_EQ(FindFileNoCase(dir + "/DATA.zip"), dir + "/Data.zip");  // first in name order
  EXPECT_EQ(FindFileNoCase(dir + "/backup.2024.a02"), "");
  EXPECT_EQ(FindFileNoCase(env.Path("V/backup.2024.arj")), "");  // folders are not loosened
  EXPECT_TRUE(FileExistsNoCase(dir + "/BACKUP.2024.ARJ"));
}

// Several names of one folder (a definition's name cut at the last dot, and the older one cut
// at the first): the first name found in any letter case wins, its own spelling before the
// others; letters beyond ASCII compare without regard to case too, and a link whose target is
// gone is found by its own name.
TEST(NameLookup, SeveralNamesInOrderTheFolderReadOnce) {
  TempEnv env;
  const QString dir = env.Path("w");
  QDir().mkpath(dir);
  WriteTestFile(dir + "/A.B.QDX");
  WriteTestFile(dir + "/a.Qdx");
  WriteTestFile(dir + "/c.QDX");
  WriteTestFile(dir + "/\xc3\x89T\xc3\x89.qdx");  // ÉTÉ.qdx
  // Not UTF-8: never equal to a name given in UTF-8.
  const int raw = ::open((QFile::encodeName(dir) + "/\xe9t\xe9.Qdx").constData(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(raw, 0);
  ::close(raw);
  ASSERT_EQ(::symlink("/nowhere/gone", QFile::encodeName(dir + "/link.Qdx").constData()), 0);
  const struct {
    QStringList names;
    QString found;
  } cases[] = {
      {{"a.b.Qdx", "a.Qdx"}, "A.B.QDX"},       // the first name, in another case, before the second
      {{"x.Qdx", "a.Qdx"}, "a.Qdx"},           // the second, in its own spelling
      {{"x.Qdx", "A.qdx"}, "a.Qdx"},
      {{"x.Qdx", "c.Qdx"}, "c.QDX"},
      {{QString::fromUtf8("été.Qdx")}, QString::fromUtf8("ÉTÉ.qdx")},
      {{"LINK.qdx"}, "link.Qdx"},
      {{"link.Qdx"}, "link.Qdx"},
      {{"x.Qdx", "y.Qdx"}, ""},
  };
  for (const auto& c : cases) {
    QStringList paths;
    for (const QString& n : c.names) paths << dir + "/" + n;
    EXPECT_EQ(FindFirstFileNoCase(paths), c.found.isEmpty() ? QString() : dir + "/" + c.found) << c.names.join(' ').toStdString();
  }
  EXPECT_EQ(FindFileNoCase(dir + "/A.qdx"), dir + "/a.Qdx");
}

TEST(ShellLink, IsASymbolicLinkWithTheSystemsName) {
  TempEnv env;
  WriteTestFile(env.Path("Backup/Docs.zip"));
  TPBShellLink link;
  link.FileName = env.Path("Favorits/Docs.LNK");
  QDir().mkpath(env.Path("Favorits"));
  link.Target = env.Path("Backup/Docs.zip");
  link.WorkingDir = env.Path("Favorits/");
  ASSERT_TRUE(link.Save());
  EXPECT_TRUE(QFileInfo(link.FileName).isSymLink());

  TPBShellLink read;
  read.FileName = env.Path("Favorits/Docs.LNK");
  ASSERT_TRUE(read.Load());
  EXPECT_EQ(read.Target, env.Path("Backup/Docs.zip"));

  link.Target = env.Path("Other/Docs.zip");  // a link to a missing file is still a link
  ASSERT_TRUE(link.Save());
  ASSERT_TRUE(read.Load());
  EXPECT_EQ(read.Target, env.Path("Other/Docs.zip"));

  // Never replaces a file that is not a link, and a plain file does not load.
  WriteTestFile(env.Path("Favorits/Real.LNK"));
  TPBShellLink plain;
  plain.FileName = env.Path("Favorits/Real.LNK");
  plain.Target = env.Path("Backup/Docs.zip");
  EXPECT_FALSE(plain.Save());
  EXPECT_FALSE(plain.Load());
  EXPECT_FALSE(QFileInfo(plain.FileName).isSymLink());
}

TEST(FileScan, MasksMatchWithoutCase) {
  struct Case {
    const char* spec;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.zip", "A.ZIP", true},     {"*.Pnq", "docs.pnq", true}, {"*.*", "README", true},
      {"*.lzh", "a.lzh.bak", false}, {"?.arj", "a.arj", true},    {"?.arj", "ab.arj", false},
      {"a*b*c", "aXbYbZc", true},   {"a*b*c", "aXbYbZ", false},  {"[1].zip", "[1].zip", true},
      {"?.txt", "\u00C9.TXT", true}, {"\u00E9*", "\u00C9t\u00E9.doc", true},  // case folds beyond ASCII
  };
  for (const Case& c : cases) EXPECT_EQ(TFileScan::Matches(c.spec, c.name), c.match) << c.spec << " " << c.name;
}

TEST(FileScan, ListsTopLevelOrEveryFolderAndSkipsWhatItIsTold) {
  TempEnv env;
  const QString root = env.Path("scan");
  for (const char* n : {"a.zip", "b.ZIP", ".hidden.zip", "c.txt", "sub/d.zip", "sub/deep/e.zip"}) WriteTestFile(root + "/" + n);
  QDir().mkpath(env.Path("elsewhere"));
  WriteTestFile(env.Path("elsewhere/f.zip"));
  ASSERT_TRUE(QFile::link(env.Path("elsewhere"), root + "/link"));  // never followed

  TFileScan scan;
  scan.Directory = root;
  scan.FileSpecs = "*.zip";
  EXPECT_EQ(scan.Execute(), 3);
  EXPECT_EQ(Names(scan.Files(), root), (QStringList{".hidden.zip", "a.zip", "b.ZIP"}));

  scan.IncludeHidden = false;
  scan.IncSubDir = true;
  scan.Execute();
  EXPECT_EQ(Names(scan.Files(), root), (QStringList{"a.zip", "b.ZIP", "sub/d.zip", "sub/deep/e.zip"}));

  QStringList folders;
  scan.OnFolder = [&](const QString& f) {
    folders << QDir(root).relativeFilePath(f);
    if (folders.size() == 2) scan.Stop();  // the Stop button, pressed in the second folder
  };
  scan.IncSubDir = true;
  scan.Execute();
  EXPECT_EQ(folders, (QStringList{".", "sub"}));
  EXPECT_EQ(Names(scan.Files(), root), (QStringList{"a.zip", "b.ZIP"}));

  TFileScan more;
  more.Directory = root;
  more.AppendItems = true;
  more.FileSpecs = "*.zip";
  more.Execute();
  more.FileSpecs = "*.txt";
  EXPECT_EQ(more.Execute(), 4);
}

TEST(FileScan, AgeCountsDaysFromTheStartOfToday) {
  const QDateTime now(QDate(2024, 5, 10), QTime(15, 0));
  EXPECT_EQ(TFileScan::AgeInDays(QDateTime(QDate(2024, 5, 10), QTime(0, 0, 1)), now), 0);
  EXPECT_EQ(TFileScan::AgeInDays(QDateTime(QDate(2024, 5, 9), QTime(23, 59)), now), 1);
  EXPECT_EQ(TFileScan::AgeInDays(QDateTime(QDate(2024, 5, 9), QTime(0, 0, 1)), now), 1);
  EXPECT_EQ(TFileScan::AgeInDays(QDateTime(QDate(2024, 5, 8), QTime(23, 0)), now), 2);

  TempEnv env;
  const QString root = env.Path("dl");
  WriteTestFile(root + "/new.zip");
  WriteTestFile(root + "/old.zip");
  QFile old(root + "/old.zip");
  ASSERT_TRUE(old.open(QIODevice::ReadWrite));
  ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
  old.close();
  TFileScan scan;
  scan.Directory = root;
  scan.FileAge = 1;
  scan.Execute();
  EXPECT_EQ(Names(scan.Files(), root), QStringList{"new.zip"});
}

// The folder views' model shows every file of a folder it reads, also where no MIME database
// is installed (each file's type is then unknown); the folder is read in another process, so
// that no MIME data this process already loaded can hide the case.
TEST(FileSystemModel, ShowsEveryFileWithoutAMimeDatabase) {
  TempEnv env;
  const QString dir = env.Path("folder");
  for (const char* name : {"report.bin", "docs.zip", "notes", "a.txt"}) WriteTestFile(dir + "/" + name);
  QDir().mkpath(dir + "/sub");
  QDir().mkpath(env.Path("no-mime"));
  for (const bool withMime : {false, true}) {
    QProcessEnvironment vars = QProcessEnvironment::systemEnvironment();
    if (!withMime) {
      vars.insert("XDG_DATA_DIRS", env.Path("no-mime"));
      vars.insert("XDG_DATA_HOME", env.Path("no-mime"));
    }
    QProcess lister;
    lister.setProcessEnvironment(vars);
    lister.start(PLATFORM_TEST_HELPER, {"listfolder", dir});
    ASSERT_TRUE(lister.waitForFinished(30000));
    EXPECT_EQ(lister.exitCode(), 0) << withMime;
    EXPECT_EQ(lister.readAllStandardOutput().trimmed(), "5") << withMime;
  }
}

// The folder trees' model shows the folders of a folder and none of its files.
TEST(FileSystemModel, FolderTreeShowsFoldersOnly) {
  TempEnv env;
  const QString dir = env.Path("folder");
  for (const char* name : {"report.bin", "docs.zip", "notes", "a.txt"}) WriteTestFile(dir + "/" + name);
  for (const char* sub : {"sub", "more.d"}) QDir().mkpath(dir + "/" + sub);
  QProcess lister;
  lister.start(PLATFORM_TEST_HELPER, {"listfolder", dir, "folders"});
  ASSERT_TRUE(lister.waitForFinished(30000));
  EXPECT_EQ(lister.exitCode(), 0);
  EXPECT_EQ(lister.readAllStandardOutput().trimmed(), "2");
}

}  // namespace
