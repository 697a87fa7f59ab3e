/*
 * Tests RunFileOperation for copies, moves, renames and deletes under the confirmation, collision
 * and undo flags, and tests SplitFileList. Questions go to a scripted UI service whose answers are
 * queued in order. Deletes with undo land in the trash under the test home, with one information
 * file per item.
 */
#include "platform/core/file_operation.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/raw_path.h"
#include "platform/desktop/scripted_ui_service.h"
#include "test_env.h"

using namespace platform;

namespace {



// Builds one operation from its code, sources, targets and flags.
FileOperation Op(FileOpCode code, QStringList from, QStringList to, unsigned flags) {
  FileOperation op;
  op.op = code;
  op.from = std::move(from);
  op.to = std::move(to);
  op.flags = flags;
  return op;
}

// These flags run an operation with no progress and no questions, for every test that does not
// check the asking.
constexpr unsigned kQuiet = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;

TEST(FileOperation, SplitsSemicolonLists) {
  EXPECT_EQ(SplitFileList("a;b"), (QStringList{"a", "b"}));
  EXPECT_EQ(SplitFileList("a"), QStringList{"a"});
  // A trailing ';' leaves an empty last item, while an empty string gives no items at all.
  EXPECT_EQ(SplitFileList("a;"), (QStringList{"a", ""}));
  EXPECT_TRUE(SplitFileList("").isEmpty());
}

TEST(FileOperation, CopiesIntoAFolderRenamingOnCollision) {
  TempEnv env;
  WriteTestFile(env.Path("src/a.zip"), "new a");
  WriteTestFile(env.Path("src/sub/b.txt"), "b");
  WriteTestFile(env.Path("dst/a.zip"), "old a");
  const auto r = RunFileOperation(Op(FileOpCode::Copy, {env.Path("src/a.zip"), env.Path("src/sub")}, {env.Path("dst")},
                                     kQuiet | FOF_RENAMEONCOLLISION | FOF_WANTMAPPINGHANDLE));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(ReadTestFile(env.Path("dst/a.zip")), "old a");
  // The collision with dst/a.zip renames the copy to a (2).zip and leaves the old file as it was.
  EXPECT_EQ(ReadTestFile(env.Path("dst/a (2).zip")), "new a");
  EXPECT_EQ(ReadTestFile(env.Path("dst/sub/b.txt")), "b");
  // Only the renamed item is mapped; the folder collided with nothing and has no mapping.
  ASSERT_EQ(r.mappings.size(), 1u);
  EXPECT_EQ(r.mappings[0].second, env.Path("dst/a (2).zip"));
  EXPECT_EQ(ReadTestFile(env.Path("src/a.zip")), "new a");  // a copy leaves the source
}

TEST(FileOperation, ReplacingAsksAndCancelStopsTheRest) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  WriteTestFile(env.Path("src/1.txt"), "1 new");
  WriteTestFile(env.Path("src/2.txt"), "2 new");
  WriteTestFile(env.Path("src/3.txt"), "3 new");
  WriteTestFile(env.Path("dst/1.txt"), "1 old");
  WriteTestFile(env.Path("dst/2.txt"), "2 old");
  // Answers are taken in order: No for 1.txt, then Cancel for 2.txt, so 3.txt is never reached.
  ui.AnswerMessage(mrNo);      // keep 1
  ui.AnswerMessage(mrCancel);  // stop at 2
  // FOF_SILENT is given without the no-confirmation flag, so each existing target raises a
  // question.
  const auto r = RunFileOperation(Op(FileOpCode::Copy, {env.Path("src/*.txt")}, {env.Path("dst")}, FOF_SILENT));
  EXPECT_TRUE(r.aborted);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(ReadTestFile(env.Path("dst/1.txt")), "1 old");
  EXPECT_EQ(ReadTestFile(env.Path("dst/2.txt")), "2 old");
  EXPECT_FALSE(QFile::exists(env.Path("dst/3.txt")));
  // There are two questions only, one per existing target before the cancel.
  ASSERT_EQ(ui.calls.size(), 2u);
  EXPECT_EQ(ui.calls[0].caption, "Confirm File Replace");

  // Without questions, the copy replaces; a file copied onto itself is never truncated.
  EXPECT_TRUE(RunFileOperation(Op(FileOpCode::Copy, {env.Path("src/1.txt")}, {env.Path("dst/1.txt")}, kQuiet)).ok);
  EXPECT_EQ(ReadTestFile(env.Path("dst/1.txt")), "1 new");
  // A copy onto its own path makes a renamed copy, 2 (2).txt, and leaves the source untouched.
  EXPECT_TRUE(RunFileOperation(Op(FileOpCode::Copy, {env.Path("src/2.txt")}, {env.Path("src/2.txt")}, kQuiet)).ok);
  EXPECT_EQ(ReadTestFile(env.Path("src/2.txt")), "2 new");
  EXPECT_EQ(ReadTestFile(env.Path("src/2 (2).txt")), "2 new");
}

TEST(FileOperation, MovesRenamesAndRefusesAFolderIntoItself) {
  TempEnv env;
  WriteTestFile(env.Path("a/x.zip"), "x");
  WriteTestFile(env.Path("a/in/y.zip"), "y");
  // The move creates the missing folder b and gives the file its new name.
  auto r = RunFileOperation(Op(FileOpCode::Move, {env.Path("a/x.zip")}, {env.Path("b/renamed.zip")}, kQuiet));
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(QFile::exists(env.Path("a/x.zip")));
  EXPECT_EQ(ReadTestFile(env.Path("b/renamed.zip")), "x");

  // Moving a into its own subfolder fails for a, which is listed in failed, and its content stays
  // where it was.
  r = RunFileOperation(Op(FileOpCode::Move, {env.Path("a")}, {env.Path("a/in")}, kQuiet));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.failed, QStringList{env.Path("a")});
  EXPECT_EQ(ReadTestFile(env.Path("a/in/y.zip")), "y");

  // A rename target is a bare name, taken within the source's folder.
  r = RunFileOperation(Op(FileOpCode::Rename, {env.Path("b/renamed.zip")}, {"final.zip"}, kQuiet));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(ReadTestFile(env.Path("b/final.zip")), "x");
  WriteTestFile(env.Path("b/taken.zip"), "t");
  r = RunFileOperation(Op(FileOpCode::Rename, {env.Path("b/final.zip")}, {"taken.zip"}, kQuiet));
  EXPECT_FALSE(r.ok);  // renaming never replaces
  EXPECT_EQ(ReadTestFile(env.Path("b/taken.zip")), "t");

  // A missing source fails the copy.
  r = RunFileOperation(Op(FileOpCode::Copy, {env.Path("missing.zip")}, {env.Path("b")}, kQuiet));
  EXPECT_FALSE(r.ok);
}

TEST(FileOperation, DeleteWithUndoGoesToTheTrashOfTheHome) {
  TempEnv env;
  WriteTestFile(env.Path("home/work/old.zip"), "z");
  WriteTestFile(env.Path("home/work/folder/in.txt"), "i");
  // FOF_ALLOWUNDO sends the items to the trash under the test's home instead of removing them.
  const auto r = RunFileOperation(
      Op(FileOpCode::Delete, {env.Path("home/work/old.zip"), env.Path("home/work/folder")}, {}, kQuiet | FOF_ALLOWUNDO));
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(QFile::exists(env.Path("home/work/old.zip")));
  EXPECT_FALSE(QFile::exists(env.Path("home/work/folder")));
  const QString trash = env.Path("home/.local/share/Trash");
  EXPECT_EQ(ReadTestFile(trash + "/files/old.zip"), "z");
  EXPECT_EQ(ReadTestFile(trash + "/files/folder/in.txt"), "i");
  // The information file records the path the item came from.
  EXPECT_TRUE(ReadTestFile(trash + "/info/old.zip.trashinfo").contains("Path=" + QFile::encodeName(env.Path("home/work/old.zip"))));
}

TEST(FileOperation, TrashedFilesTakeFreeNamesAndReplaceNothingInTheTrash) {
  TempEnv env;
  const QString trash = env.Path("home/.local/share/Trash");
  // A file in the trash without its information, and one with: neither name is taken again.
  WriteTestFile(trash + "/files/a b.txt", "orphan");
  WriteTestFile(trash + "/info/a b.txt-0001.trashinfo", "[Trash Info]\n");
  WriteTestFile(env.Path("home/one/a b.txt"), "first");
  WriteTestFile(env.Path("home/two/a b.txt"), "second");
  const auto r = RunFileOperation(Op(FileOpCode::Delete, {env.Path("home/one/a b.txt"), env.Path("home/two/a b.txt")},
                                     {}, kQuiet | FOF_ALLOWUNDO));
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(QFile::exists(env.Path("home/one/a b.txt")));
  EXPECT_FALSE(QFile::exists(env.Path("home/two/a b.txt")));
  EXPECT_EQ(ReadTestFile(trash + "/files/a b.txt"), "orphan");
  EXPECT_FALSE(QFile::exists(trash + "/files/a b.txt-0001"));
  EXPECT_EQ(ReadTestFile(trash + "/files/a b.txt-0002"), "first");
  EXPECT_EQ(ReadTestFile(trash + "/files/a b.txt-0003"), "second");
  const QString info = QString::fromUtf8(ReadTestFile(trash + "/info/a b.txt-0003.trashinfo"));
  // Path holds the absolute source path with each space percent-encoded as %20.
  const QString encoded = QString::fromUtf8(QFile::encodeName(env.Path("home/two/")).replace(" ", "%20")) + "a%20b.txt";
  EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + encoded + "\nDeletionDate=")) << info.toStdString();
  EXPECT_TRUE(QDateTime::fromString(info.section("DeletionDate=", 1).trimmed(), Qt::ISODate).isValid()) << info.toStdString();
  // Information files are not readable by group or others.
  EXPECT_EQ(QFileInfo(trash + "/info/a b.txt-0002.trashinfo").permissions() & (QFile::ReadGroup | QFile::ReadOther),
            QFile::Permissions());
}

TEST(FileOperation, DeleteAsksUnlessToldNotToAndWildcardsCanTakeFilesOnly) {
  TempEnv env;
  ScriptedUiService ui;
  ScopedUiService use(ui);
  WriteTestFile(env.Path("t/a.tmp"), "a");
  WriteTestFile(env.Path("t/b.TMP"), "b");
  WriteTestFile(env.Path("t/dir.tmp/c"), "c");
  // Without FOF_NOCONFIRMATION, one question covers the whole batch. *.tmp matches b.TMP too, and
  // FOF_FILESONLY leaves out the folder dir.tmp, hence 2 items.
  auto r = RunFileOperation(Op(FileOpCode::Delete, {env.Path("t/*.tmp")}, {}, FOF_SILENT | FOF_FILESONLY));
  EXPECT_TRUE(r.aborted);  // the scripted user says No
  EXPECT_TRUE(QFile::exists(env.Path("t/a.tmp")));
  ASSERT_EQ(ui.calls.size(), 1u);
  EXPECT_EQ(ui.calls[0].text, "Are you sure you want to delete these 2 items?");

  r = RunFileOperation(Op(FileOpCode::Delete, {env.Path("t/*.tmp")}, {}, kQuiet | FOF_FILESONLY));
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(QFile::exists(env.Path("t/a.tmp")));
  EXPECT_FALSE(QFile::exists(env.Path("t/b.TMP")));
  EXPECT_TRUE(QFile::exists(env.Path("t/dir.tmp/c")));
  // There is no FOF_ALLOWUNDO here, so the files are removed rather than trashed.
  EXPECT_FALSE(QFile::exists(env.Path("home/.local/share/Trash/files/a.tmp")));  // no undo: gone
}

}  // namespace

// A file and a folder whose names are not UTF-8 (as old archives leave them) go to the trash
// under their own bytes, the information file naming them percent-encoded.
TEST(FileOperation, NamesThatAreNotUtf8GoToTheTrashByTheirBytes) {
  TempEnv env;
  // encodeName gives the paths as the bytes the file system sees; the names below add bytes that
  // are not valid UTF-8.
  const QByteArray home = QFile::encodeName(env.Path("home/l1/"));
  const QByteArray trash = QFile::encodeName(env.Path("home/.local/share/Trash/"));
  QDir().mkpath(env.Path("home/l1"));
  ASSERT_TRUE(QFile(env.Path("home/l1")).exists());
  ASSERT_EQ(::mkdir(home + "na\xefve", 0755), 0);
  for (const QByteArray& file : {home + "caf\xe9.txt", home + "na\xefve/in.txt"}) {
    // O_EXCL makes the create fail if the file already exists, so each file is new.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << file.toStdString();
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
  }
  // PathFromBytes turns the raw names into the paths the operation takes; the checks below show
  // the operation reaches the same bytes.
  const QStringList from = {PathFromBytes(home + "caf\xe9.txt"), PathFromBytes(home + "na\xefve")};
  const auto r = RunFileOperation(Op(FileOpCode::Delete, from, {}, kQuiet | FOF_ALLOWUNDO));
  EXPECT_TRUE(r.ok) << r.failed.join(' ').toStdString();
  struct stat st;
  // Both sources are gone, and the trash holds them under their original bytes.
  EXPECT_NE(::lstat(home + "caf\xe9.txt", &st), 0);
  EXPECT_NE(::lstat(home + "na\xefve", &st), 0);
  EXPECT_EQ(::lstat(trash + "files/caf\xe9.txt", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(::lstat(trash + "files/na\xefve/in.txt", &st), 0);
  auto bytesOf = [](const QByteArray& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
  };
  const QByteArray info = bytesOf(trash + "info/caf\xe9.txt.trashinfo");
  // The home prefix is percent-encoded with '/' kept, and the non-UTF-8 byte appears as %E9.
  EXPECT_TRUE(info.contains("Path=" + home.toPercentEncoding("/") + "caf%E9.txt\n")) << info.toStdString();
  EXPECT_EQ(bytesOf(trash + "files/caf\xe9.txt"), "x");
}
