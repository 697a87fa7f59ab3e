/*
 * Checks where the work folders are placed and how they are made. The windows folder is expected
 * at PARCELON_HOME, else at the data folder under home. EnsureWorkFolders must create a private
 * set of folders, hide a newly made Pnq in Favorits exactly once, leave an existing Pnq visible
 * and fail when a file blocks a folder. HideInFolder must append a name to a .hidden file without
 * writing it twice.
 */
#include "platform/core/work_folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "test_env.h"

using namespace platform;

namespace {

TEST(WorkFolders, TheWindowsFolderIsParcelonHomeElseTheDataFolder) {
  TempEnv env;
  EXPECT_EQ(WindowsFolder(), env.Path("home/windows"));
  env.Unset("PARCELON_HOME");
  EXPECT_EQ(WindowsFolder(), env.Path("home/.local/share"));
  // With XDG_DATA_HOME also unset, the expected folder is still home/.local/share.
  env.Unset("XDG_DATA_HOME");
  EXPECT_EQ(WindowsFolder(), env.Path("home/.local/share"));
  EXPECT_EQ(HomeFolder(), env.Path("home"));
}

TEST(WorkFolders, AreMadePrivateAndPnqIsHiddenWhenCreated) {
  TempEnv env;
  WorkFolders f;
  ASSERT_TRUE(EnsureWorkFolders(&f));
  EXPECT_EQ(f.temp, env.Path("home/windows/ParcelonFolder/Temp"));
  EXPECT_EQ(f.pnq, env.Path("home/windows/ParcelonFolder/Favorits/Pnq"));
  for (const QString& d : {f.work, f.temp, f.favorites, f.pnq}) {
    ASSERT_TRUE(QFileInfo(d).isDir()) << d.toStdString();
    // 0x0777 covers the user, group and other bits and removing 0x0700 drops the user bits, so any
    // group or other permission fails the check.
    EXPECT_EQ(QFile::permissions(d) & 0x0777 & ~0x0700, 0) << d.toStdString();  // nobody else
  }
  EXPECT_EQ(ReadAll(f.favorites + "/.hidden"), "Pnq\n");
  // Called again without an output struct; the .hidden file must still hold a single Pnq line.
  ASSERT_TRUE(EnsureWorkFolders());  // a second start adds nothing
  EXPECT_EQ(ReadAll(f.favorites + "/.hidden"), "Pnq\n");
}

TEST(WorkFolders, AnExistingVisiblePnqStaysVisible) {
  TempEnv env;
  const WorkFolders f = WorkFolderPaths();
  ASSERT_TRUE(QDir().mkpath(f.pnq));
  ASSERT_TRUE(EnsureWorkFolders());
  // Pnq already existed before the call, so no .hidden file may be written.
  EXPECT_FALSE(QFile::exists(f.favorites + "/.hidden"));
}

TEST(WorkFolders, HidingKeepsOtherNamesInTheHiddenFile) {
  TempEnv env;
  const QString dir = env.Path("d");
  ASSERT_TRUE(QDir().mkpath(dir));
  QFile f(dir + "/.hidden");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("other");  // no line end
  f.close();
  ASSERT_TRUE(HideInFolder(dir, "Pnq"));
  ASSERT_TRUE(HideInFolder(dir, "Pnq"));
  // The missing line end after "other" is supplied before Pnq is appended, and the second call
  // finds Pnq already listed and adds nothing.
  EXPECT_EQ(ReadAll(dir + "/.hidden"), "other\nPnq\n");
}

TEST(WorkFolders, AFileInTheWayIsAFailure) {
  TempEnv env;
  const WorkFolders f = WorkFolderPaths();
  ASSERT_TRUE(QDir().mkpath(f.work));
  QFile blocker(f.temp);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A plain file where the Temp folder belongs makes the call fail.
  EXPECT_FALSE(EnsureWorkFolders());
}

}  // namespace
