/*
 * Tests the folder watcher: a burst of writes, renames and removals in a watched folder must, once
 * its reports go quiet, yield exactly the new archive files and the one removed, and nothing after
 * it is switched off.
 */
#include "platform/core/folder_watcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include "test_env.h"

using namespace platform;

namespace {

// Appends, so an existing file is rewritten rather than replaced; a failed open only leaves this
// helper.
void Write(const QString& path, const QByteArray& data = "x") {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
  f.write(data);
}

// Every report until the watcher has been quiet for a while (bounded).
void Collect(QSignalSpy& spy, QStringList* added, QStringList* gone) {
  QElapsedTimer clock;
  clock.start();
  // Waits up to five seconds for a first report, then 800 ms for each further one; stops at the
  // first timeout after a report, or after fifteen seconds.
  while (clock.elapsed() < 15000)
    if (!spy.wait(spy.isEmpty() ? 5000 : 800) && !spy.isEmpty()) break;
  for (const auto& call : spy) {
    *added += call.at(0).toStringList();
    *gone += call.at(1).toStringList();
  }
}

TEST(FolderWatcher, ReportsExactlyTheNewFilesAfterABurst) {
  TempEnv env;
  const QString dir = env.Path("downloads");
  ASSERT_TRUE(QDir().mkpath(dir));
  Write(dir + "/old.zip");
  Write(dir + "/gone.arj");
  Write(dir + "/note.txt");

  FolderWatcher watcher;
  watcher.Extensions = {".zip", ".arj", ".lzh"};
  watcher.SetDelay(200);
  watcher.SetFolder(dir);
  watcher.SetEnabled(true);
  QSignalSpy spy(&watcher, &FolderWatcher::FilesChanged);

  QStringList expected;
  for (int i = 0; i < 30; ++i) {
    // Upper-case names such as new00.ZIP are expected, so extensions match without regard to case.
    const QString name = QString("new%1.ZIP").arg(i, 2, 10, QChar('0'));
    Write(dir + "/" + name);
    expected << name;
  }
  Write(dir + "/old.zip", "more");       // rewritten: not new
  Write(dir + "/other.txt");             // not an archive
  Write(dir + "/brief.lzh");             // made and removed within the burst
  QFile::remove(dir + "/brief.lzh");
  Write(dir + "/part.lzh.part");
  QFile::rename(dir + "/part.lzh.part", dir + "/part.lzh");  // a finished download
  expected << "part.lzh";
  QFile::remove(dir + "/gone.arj");

  QStringList added, gone;
  Collect(spy, &added, &gone);
  expected.sort();
  added.sort();
  EXPECT_EQ(added, expected);
  EXPECT_EQ(gone, QStringList{"gone.arj"});

  // Switched off, it reports nothing.
  watcher.SetEnabled(false);
  spy.clear();
  Write(dir + "/later.zip");
  // 600 ms is three times the 200 ms delay.
  EXPECT_FALSE(spy.wait(600));
}

}  // namespace
