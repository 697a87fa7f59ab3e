// Names that are not UTF-8: their paths keep the bytes, and the folder models show them.
#include <gtest/gtest.h>

#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/folder_alias.h"
#include "platform/core/raw_path.h"
#include "platform/desktop/file_system_model.h"
#include "platform/desktop/raw_name_model.h"
#include "test_env.h"

using namespace platform;

namespace {

TEST(RawPath, BytesComeBackWhateverTheyAre) {
  const QByteArray cases[] = {
      "/tmp/caf\xe9.txt",               // Latin-1
      "/tmp/na\xefve/r\x82sum\x82",      // Latin-1 folder, code page 437 file
      "/tmp/caf\xc3\xa9.txt",           // UTF-8: plain text
      "/tmp/\xc3\xa9\xe9",               // UTF-8 then a lone byte
      "/tmp/\xe2\x82",                  // a sequence cut short
      "/tmp/\xf0\x9f\x98\x80\xe9",      // past the basic plane, then a lone byte
      "/tmp/\xed\xb3\xa9",              // an encoded surrogate (not UTF-8)
      "/tmp/\xc0\xaf",                  // an overlong "/"
  };
  for (const QByteArray& bytes : cases) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    const QString path = PathFromBytes(bytes);
    EXPECT_EQ(PathBytes(path), bytes);
    EXPECT_EQ(PathStdString(path), bytes.toStdString());
    EXPECT_EQ(HoldsRawBytes(path), bytes != "/tmp/caf\xc3\xa9.txt");
    EXPECT_EQ(PathOfUrl(UrlOfPath(path)), path);
    // Through the text form of a drag and back.
    EXPECT_EQ(PathOfUrl(QUrl::fromEncoded(UrlOfPath(path).toEncoded())), path);
  }
  EXPECT_EQ(UrlOfPath(PathFromBytes("/tmp/caf\xe9 1.txt")).toEncoded(), "file:///tmp/caf%E9%201.txt");
  EXPECT_EQ(UrlOfPath("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/a b.txt"));
}

TEST(RawPath, NamesThatAreNotUtf8ShowInLatin1) {
  EXPECT_EQ(ShownPathText(PathFromBytes("/tmp/\xc3\xbc/na\xefve/caf\xe9.txt")), QString::fromUtf8("/tmp/ü/naïve/café.txt"));
  EXPECT_EQ(ShownPathText("/tmp/plain.txt"), "/tmp/plain.txt");
}

void MakeFile(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0) << path.toStdString();
  ASSERT_EQ(::write(fd, "abc", 3), 3);
  ::close(fd);
}

std::map<QString, QByteArray> ShownRows(QFileSystemModel& model, const QString& folder, size_t expected);

// A path shown in a text box (names that are not UTF-8 read as Latin-1) leads back to the files
// it shows: a name on disk as typed wins, a name on disk in no form stays as typed.
TEST(RawPath, ShownTextLeadsBackToThePath) {
  TempEnv env;
  const QByteArray root = QFile::encodeName(env.Root());
  ASSERT_EQ(::mkdir(root + "/dossier-\xe9t\xe9", 0755), 0);
  ASSERT_EQ(::mkdir(root + "/dossier-\xe9t\xe9/caf\xe9", 0755), 0);
  ASSERT_EQ(::mkdir(root + "/both-\xe9", 0755), 0);
  ASSERT_EQ(::mkdir(root + "/both-\xc3\xa9", 0755), 0);
  const struct {
    const char* shown;
    QByteArray path;
  } cases[] = {
      {"/dossier-été", root + "/dossier-\xe9t\xe9"},
      {"/dossier-été/café/New.zip", root + "/dossier-\xe9t\xe9/caf\xe9/New.zip"},
      {"/dossier-été/new-é", root + "/dossier-\xe9t\xe9/new-\xc3\xa9"},  // not there: as typed
      {"/both-é", root + "/both-\xc3\xa9"},                                  // there as typed
      {"/plain", root + "/plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const QString shown = env.Root() + QString::fromUtf8(c.shown);
    EXPECT_EQ(PathBytes(PathFromShownText(shown)), c.path);
    EXPECT_EQ(PathFromShownText(ShownPathText(PathFromBytes(c.path))), PathFromBytes(c.path));
  }
  EXPECT_EQ(PathFromShownText("relative/é"), "relative/é");
}

// Qt's folder model lists a folder named by bytes under its alias, and the rows' paths come back
// real; the alias follows the folder's name, not an old handle.
TEST(RawPath, AFolderNamedByBytesIsListedUnderItsAlias) {
  TempEnv env;
  const QByteArray folder = QFile::encodeName(env.Root()) + "/dossier-\xe9t\xe9";
  ASSERT_EQ(::mkdir(folder, 0755), 0);
  MakeFile(folder + "/in.txt");
  MakeFile(folder + "/r\xe9sum\xe9.txt");
  const QString real = PathFromBytes(folder);
  EXPECT_EQ(FolderAlias(env.Root()), env.Root());
  const QString alias = FolderAlias(real);
  ASSERT_TRUE(alias.startsWith("/proc/self/fd/")) << alias.toStdString();
  EXPECT_EQ(FolderAlias(real), alias);
  EXPECT_EQ(RealPathOf(alias), real);
  EXPECT_EQ(RealPathOf(alias + "/in.txt"), real + "/in.txt");
  EXPECT_EQ(RealPathOf("/tmp/x"), "/tmp/x");
  QObject owner;
  QFileSystemModel* model = NewFileSystemModel(&owner);
  model->setRootPath(alias);
  const std::map<QString, QByteArray> expected = {{"in.txt", folder + "/in.txt"},
                                                  {QString::fromUtf8("résumé.txt"), folder + "/r\xe9sum\xe9.txt"}};
  EXPECT_EQ(ShownRows(*model, alias, 2), expected);
  // Renamed and made again: the alias leads to the new folder.
  ASSERT_EQ(::rename(folder, folder + "-old"), 0);
  ASSERT_EQ(::mkdir(folder, 0755), 0);
  const QString again = FolderAlias(real);
  struct stat viaAlias {}, made {};
  ASSERT_EQ(::stat(QFile::encodeName(again), &viaAlias), 0);
  ASSERT_EQ(::stat(folder, &made), 0);
  EXPECT_EQ(viaAlias.st_ino, made.st_ino);
}

// The names a model shows in a folder once it has read it, with each row's path.
std::map<QString, QByteArray> ShownRows(QFileSystemModel& model, const QString& folder, size_t expected) {
  std::map<QString, QByteArray> rows;
  auto read = [&] {
    rows.clear();
    const QModelIndex parent = model.index(folder);
    for (int row = 0; row < model.rowCount(parent); ++row) {
      const QModelIndex index = model.index(row, 0, parent);
      rows[index.data().toString()] = PathBytes(RowPath(index)) + (RowIsDir(index) ? "/" : "");
    }
    return rows.size() >= expected;
  };
  (void)QTest::qWaitFor(read, 20000);
  return rows;
}

// A folder holding names that are not UTF-8 shows them in the folder list, the New dialog's file
// list and the folder tree, read as Latin-1; each row's path is the real name.
TEST(RawNameModel, ShowsNamesThatAreNotUtf8ByTheirBytes) {
  TempEnv env;
  const QString folder = env.Path("l1");
  const QByteArray bytes = QFile::encodeName(folder) + "/";
  QDir().mkpath(folder + "/sub");
  WriteTestFile(folder + "/plain.txt");
  ASSERT_EQ(::mkdir(bytes + "na\xefve", 0755), 0);
  MakeFile(bytes + "caf\xe9.txt");
  MakeFile(bytes + "na\xefve/in.txt");
  const QString cafe = QString::fromUtf8("café.txt"), naive = QString::fromUtf8("naïve");
  const struct {
    const char* model;
    bool tree;
    QDir::Filters filter;
    std::map<QString, QByteArray> expected;
  } cases[] = {
      {"folder list", false, QDir::AllEntries | QDir::NoDotAndDotDot,
       {{cafe, bytes + "caf\xe9.txt"}, {naive, bytes + "na\xefve/"}, {"plain.txt", bytes + "plain.txt"}, {"sub", bytes + "sub/"}}},
      {"New dialog's list", false, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
       {{cafe, bytes + "caf\xe9.txt"}, {"plain.txt", bytes + "plain.txt"}}},
      {"folder tree", true, QDir::AllDirs | QDir::NoDotAndDotDot, {{naive, bytes + "na\xefve/"}, {"sub", bytes + "sub/"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    QObject owner;
    QFileSystemModel* model = c.tree ? NewFolderTreeModel(&owner) : NewFileSystemModel(&owner);
    model->setFilter(c.filter);
    model->setRootPath(folder);
    EXPECT_EQ(ShownRows(*model, folder, c.expected.size()), c.expected);
    // A drag of the file carries its bytes.
    if (!c.tree) {
      const QModelIndex parent = model->index(folder);
      for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() != cafe)
          continue;
        std::unique_ptr<QMimeData> data(model->mimeData({index}));
        ASSERT_EQ(data->urls().size(), 1);
        EXPECT_EQ(data->urls()[0].toEncoded(), "file://" + bytes.toPercentEncoding("/") + "caf%E9.txt");
        EXPECT_EQ(model->index(row, 1, parent).data().toString(), QLocale::system().formattedDataSize(3));
      }
    }
  }
}

// The list follows the folder: a name that appears or goes shows or goes, and a sort keeps them.
TEST(RawNameModel, FollowsTheFolderAndSurvivesASort) {
  TempEnv env;
  const QString folder = env.Path("l2");
  const QByteArray bytes = QFile::encodeName(folder) + "/";
  QDir().mkpath(folder);
  WriteTestFile(folder + "/b.txt");
  QObject owner;
  QFileSystemModel* model = NewFileSystemModel(&owner);
  model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
  model->setRootPath(folder);
  ASSERT_EQ(ShownRows(*model, folder, 1).size(), 1u);
  MakeFile(bytes + "caf\xe9.txt");
  EXPECT_EQ(ShownRows(*model, folder, 2).size(), 2u);
  // Qt's sort maps the selection through its own rows: a selected name of ours must not reach it.
  QItemSelectionModel selection(model);
  selection.select(model->index(1, 0, model->index(folder)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_EQ(PathBytes(RowPath(selection.selectedRows().value(0))), bytes + "caf\xe9.txt");
  model->sort(0, Qt::DescendingOrder);
  QTest::qWait(0);
  EXPECT_EQ(ShownRows(*model, folder, 2).size(), 2u);
  ASSERT_EQ(::unlink(bytes + "caf\xe9.txt"), 0);
  (void)QTest::qWaitFor([&] { return model->rowCount(model->index(folder)) == 1; }, 20000);
  EXPECT_EQ(model->rowCount(model->index(folder)), 1);
}

// A folder list that moves to another folder stops watching the one it left and follows the new
// one; coming back follows the first again. The folder tree keeps what it shows below its root.
TEST(RawNameModel, WatchesOnlyTheFoldersItShows) {
  TempEnv env;
  const QString a = env.Path("wa"), b = env.Path("wb");
  QDir().mkpath(a + "/sub");
  QDir().mkpath(b);
  MakeFile(QFile::encodeName(a) + "/caf\xe9.txt");
  MakeFile(QFile::encodeName(b) + "/na\xefve.txt");
  QObject owner;
  auto* model = static_cast<RawNameModel*>(NewFileSystemModel(&owner));
  model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
  model->setRootPath(a);
  ASSERT_EQ(ShownRows(*model, a, 2).size(), 2u);
  EXPECT_TRUE(model->WatchedFolders().contains(a));
  model->setRootPath(b);
  ASSERT_EQ(ShownRows(*model, b, 1).size(), 1u);
  EXPECT_EQ(model->WatchedFolders(), QStringList{b});
  // Back in the first folder, a name that comes shows.
  model->setRootPath(a);
  EXPECT_TRUE(model->WatchedFolders().contains(a));
  EXPECT_FALSE(model->WatchedFolders().contains(b));
  MakeFile(QFile::encodeName(a) + "/na\xefve.txt");
  EXPECT_EQ(ShownRows(*model, a, 3).size(), 3u);
  // A row of ours has its folder as parent.
  const QModelIndex parent = model->index(a);
  for (int row = 0; row < model->rowCount(parent); ++row)
    EXPECT_EQ(model->parent(model->index(row, 0, parent)), parent);
}

}  // namespace
