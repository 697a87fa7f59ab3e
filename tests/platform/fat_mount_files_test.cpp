// File copies, moves and small files written whole onto a FAT file system mounted through FUSE,
// where no file's mode can be set (chmod answers ENOSYS): the data arrives, and nothing calls
// that a failure.
#include <gtest/gtest.h>

#include "platform/core/atomic_file.h"
#include "platform/core/file_operation.h"
#include "test_env.h"
#include "tests/builders/fuse_fat_mount.h"

using namespace platform;

namespace {

TEST(FatMountFiles, CopiesMovesAndWholeFileWritesKeepTheirData) {
  TempEnv env;
  test_support::FuseFatMount fat(env.Root().toStdString());
  const QString stick = QString::fromStdString(fat.path().string());
  WriteTestFile(env.Path("src/a.zip"), "archive a");
  WriteTestFile(env.Path("src/sub/b.txt"), "b");
  WriteTestFile(env.Path("src/moved.txt"), "moved");
  FileOperation copy;
  copy.op = FileOpCode::Copy;
  copy.from = {env.Path("src/a.zip"), env.Path("src/sub")};
  copy.to = {stick};
  copy.flags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;
  EXPECT_TRUE(RunFileOperation(copy).ok);
  EXPECT_EQ(ReadTestFile(stick + "/a.zip"), "archive a");
  EXPECT_EQ(ReadTestFile(stick + "/sub/b.txt"), "b");
  // Over a file already there too.
  WriteTestFile(env.Path("src/a.zip"), "archive a, again");
  copy.from = {env.Path("src/a.zip")};
  EXPECT_TRUE(RunFileOperation(copy).ok);
  EXPECT_EQ(ReadTestFile(stick + "/a.zip"), "archive a, again");

  // Another file system: a move copies, then removes the source.
  FileOperation move = copy;
  move.op = FileOpCode::Move;
  move.from = {env.Path("src/moved.txt")};
  EXPECT_TRUE(RunFileOperation(move).ok);
  EXPECT_EQ(ReadTestFile(stick + "/moved.txt"), "moved");
  EXPECT_FALSE(QFile::exists(env.Path("src/moved.txt")));

  // A definition or settings file beside an archive on the stick: new, then replaced.
  EXPECT_TRUE(WriteFileAtomically(stick + "/backup.def", "[Job]\n", 0600));
  EXPECT_TRUE(WriteFileAtomically(stick + "/backup.def", "[Job]\nCount=1\n", 0600));
  EXPECT_EQ(ReadTestFile(stick + "/backup.def"), "[Job]\nCount=1\n");

  // Nothing but what was asked for is left on the stick.
  EXPECT_EQ(QDir(stick).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"a.zip", "backup.def", "moved.txt", "sub"}));
}

}  // namespace
