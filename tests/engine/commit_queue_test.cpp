// Files finished on the helper threads, for each kind of pending file: outcomes come back in
// the order the files were queued, each failure with its own file, names get the whole file
// with its time and mode, links at a name are replaced rather than written through, and nothing
// is left behind, also when the queue goes with outcomes untaken.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/commit_queue.h"
#include "engine/core/entry_sink.h"
#include "engine/core/pending_file.h"
#include "engine/core/safe_path.h"
#include "engine/messages.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"

namespace engine_tests::commit_queue {

using namespace engine;
namespace fs = std::filesystem;

namespace {

bool NoTemporaries(const fs::path& dir) {
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().rfind(kSinkTempPrefix, 0) == 0) return false;
  return true;
}

const PendingFileKind kKinds[] = {PendingFileKind::Anonymous, PendingFileKind::Named,
                                  PendingFileKind::UnlinkableAnonymous};

std::string Text(int i) { return "file " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 300), 'x'); }

// Opens a sink for `name` in `folder` holding Text(i).
void Fill(EntrySink& sink, const OutputFolder& folder, const std::string& name, int i) {
  ASSERT_TRUE(sink.OpenFile(folder, name)) << name;
  const std::string t = Text(i);
  sink.Write(reinterpret_cast<const uint8_t*>(t.data()), t.size());
}

class CommitQueueTest : public ::testing::TestWithParam<PendingFileKind> {
 protected:
  void SetUp() override { SetPendingFileKindForTest(GetParam()); }
  void TearDown() override { SetPendingFileKindForTest(PendingFileKind::Anonymous); }
  test_support::TempFolder tmp{"commit_queue"};
};

// More files than the queue holds, in two folders, some names taken by a file, a folder or a
// link: outcomes in order, failures only where a folder has the name.
TEST_P(CommitQueueTest, OutcomesInOrderWithEachFailureAtItsFile) {
  const fs::path dir = tmp.path() / "out";
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  std::ofstream(tmp.path() / "outside") << "outside";
  enum class At { Free, File, Folder, Link };
  auto at = [](int i) { return i % 37 == 5 ? At::Folder : i % 37 == 9 ? At::File : i % 37 == 20 ? At::Link : At::Free; };
  const int count = 400;
  auto path = [&](int i) { return dir / (i < count / 2 ? "a" : "b") / ("f" + std::to_string(i)); };
  for (int i = 0; i < count; ++i) {
    if (at(i) == At::Folder) fs::create_directories(path(i) / "inside");
    if (at(i) == At::File) std::ofstream(path(i)) << "old";
    if (at(i) == At::Link) fs::create_symlink(tmp.path() / "outside", path(i));
  }
  OutputFolder a, b;
  ASSERT_TRUE(a.Open(dir.string() + "/", "a", false));
  ASSERT_TRUE(b.Open(dir.string() + "/", "b", false));
  CommitQueue queue(3);
  ASSERT_TRUE(queue.Running());
  std::vector<int> outcomes;
  for (int i = 0; i < count; ++i) {
    EntrySink sink;
    Fill(sink, i < count / 2 ? a : b, path(i).filename().string(), i);
    ASSERT_TRUE(CommitQueue::Takes(sink));
    while (queue.Full()) outcomes.push_back(*queue.TakeOldest(true));
    queue.Push(sink, 1000000000 + i, i % 2 ? 0600 : 0644);
    EXPECT_FALSE(sink.IsFile());
    while (auto done = queue.TakeOldest(false)) outcomes.push_back(*done);
  }
  while (auto done = queue.TakeOldest(true)) outcomes.push_back(*done);
  ASSERT_EQ(outcomes.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const bool folder = at(i) == At::Folder;
    EXPECT_EQ(outcomes[i], folder ? msg::WriteError : 0) << i;
    if (folder) {
      EXPECT_TRUE(fs::is_directory(path(i) / "inside")) << i;
      continue;
    }
    EXPECT_FALSE(fs::is_symlink(path(i))) << i;
    EXPECT_EQ(test_support::ReadText(path(i)), Text(i)) << i;
    struct stat st;
    ASSERT_EQ(::stat(path(i).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000 + i) << i;
    EXPECT_EQ(st.st_mode & 07777, i % 2 ? 0600u : 0644u) << i;
  }
  EXPECT_EQ(test_support::ReadText(tmp.path() / "outside"), "outside");
  EXPECT_TRUE(NoTemporaries(dir));
}

// A queue that goes with files still queued and outcomes untaken names every file and leaves
// no temporary; entries that are not wholly in the buffer are not taken.
TEST_P(CommitQueueTest, DestroyedQueueFinishesEveryFile) {
  const fs::path dir = tmp.path() / "out";
  fs::create_directories(dir);
  OutputFolder folder;
  ASSERT_TRUE(folder.Open(dir.string() + "/", "", false));
  {
    CommitQueue queue(1);  // one helper, as on a one-processor machine
    ASSERT_TRUE(queue.Running());
    for (int i = 0; i < 50; ++i) {
      EntrySink sink;
      Fill(sink, folder, "f" + std::to_string(i), i);
      queue.Push(sink, std::nullopt, std::nullopt);
    }
    EXPECT_FALSE(queue.Empty());
  }
  for (int i = 0; i < 50; ++i) EXPECT_EQ(test_support::ReadText(dir / ("f" + std::to_string(i))), Text(i)) << i;
  EXPECT_TRUE(NoTemporaries(dir));

  const std::string big(CommitQueue::kMaxFileBytes + 1, 'b');
  EntrySink large;
  ASSERT_TRUE(large.OpenFile(folder, "large"));
  large.Write(reinterpret_cast<const uint8_t*>(big.data()), big.size());
  EXPECT_FALSE(CommitQueue::Takes(large));
  EntrySink memory;
  memory.OpenMemory();
  EXPECT_FALSE(CommitQueue::Takes(memory));
}

// A full disk (a file-size limit, in a child process) fails just the files that do not fit, each
// reported at its own place; existing files under those names stay and nothing is left behind.
TEST_P(CommitQueueTest, FullDiskFailsOnlyTheFilesThatDoNotFit) {
  const fs::path dir = tmp.path() / "out";
  fs::create_directories(dir);
  const int count = 60;
  auto fits = [](int i) { return i % 7 != 3; };
  for (int i = 0; i < count; ++i)
    if (!fits(i)) std::ofstream(dir / ("f" + std::to_string(i))) << "existing";
  OutputFolder folder;
  ASSERT_TRUE(folder.Open(dir.string() + "/", "", false));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    int wrong = 0;
    {
      CommitQueue queue(3);
      for (int i = 0; i < count; ++i) {
        EntrySink sink;
        if (!sink.OpenFile(folder, "f" + std::to_string(i))) _exit(20);
        const std::string data(fits(i) ? 100 : 8000, 'n');
        sink.Write(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        queue.Push(sink, std::nullopt, std::nullopt);
      }
      for (int i = 0; i < count; ++i) {
        std::optional<int> outcome = queue.TakeOldest(true);
        if (!outcome || *outcome != (fits(i) ? 0 : msg::DiskFull)) ++wrong;
      }
    }
    _exit(wrong ? 10 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(test_support::ReadText(dir / ("f" + std::to_string(i))), fits(i) ? std::string(100, 'n') : "existing") << i;
  EXPECT_TRUE(NoTemporaries(dir));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CommitQueueTest, ::testing::ValuesIn(kKinds));

}  // namespace

}  // namespace engine_tests::commit_queue
