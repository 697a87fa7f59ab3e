// A writer (or the self-extractor converter) stopped by a signal (SIGTERM, SIGINT) leaves nothing
// but the old archive, byte for byte: no rebuild file beside it and no temporary stream in the
// temporary folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <set>
#include <thread>

#include "engine/core/entry_sink.h"
#include "engine/sfx/unsfx.h"
#include "tests/builders/bh_builder.h"
#include "tests/engine/extract_run_support.h"
#include "tests/engine/pe_test_builder.h"

extern char** environ;

using namespace engine;
using namespace extract_support;

namespace {

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Runs `argv` with its own temporary folder; once a file that was not there before shows up in
// `watched` or in that temporary folder (the writer's work has begun), sends `sig`. Returns the
// exit status, or -1 when the writer finished before any such file was seen.
int SignalWhileWriting(const std::vector<std::string>& argv, const fs::path& watched, const fs::path& tmp, int sig) {
  const std::set<std::string> before = Names(watched);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env = {"TMPDIR=" + tmp.string(), "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) return -2;
  posix_spawn_file_actions_destroy(&actions);
  bool sent = false;
  int status = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (!sent && (Names(watched) != before || !fs::is_empty(tmp))) {
      kill(pid, sig);
      sent = true;
    }
    if (std::chrono::steady_clock::now() > limit) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!sent) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(WriterSignals, SignalLeavesTheOldArchiveAndNothingElse) {
  test_support::TempFolder dir("writer_signals");
  const fs::path work = dir.path() / "work", tmp = dir.path() / "tmp";
  fs::create_directories(work);
  fs::create_directories(tmp);
  WriteBytes(work / "small.txt", TextData(2000, 1));
  // Large enough that every writer is still at it when the signal comes.
  WriteBytes(work / "big.bin", NoiseData(48u << 20, 2));
  const std::string arcprobe = PARCELON_ARCPROBE;
  const std::string zipprobe = fs::path(PARCELON_ARCPROBE).parent_path().string() + "/zipprobe/zipprobe";
  ASSERT_TRUE(fs::exists(zipprobe)) << zipprobe;

  // A self-extracting program around a BH archive as large: unsfx writes its plain copy
  // beside the program. Its "old archive" is the program, and no copy may stay behind.
  {
    const Bytes big = ReadBytes(work / "big.bin");
    const std::string bh = testbuild::BuildBh({{"BIG.BIN", std::string(big.begin(), big.end())}});
    Bytes program = testpe::DosStub(2, 900 % 512, 900);
    program.insert(program.end(), bh.begin(), bh.end());
    WriteBytes(work / "p.exe", program);
  }

  struct Row {
    const char* what;
    std::string archive;
    std::vector<std::string> make, add;  // no `make`: the archive is there already
    int sig;
  };
  const std::vector<Row> rows = {
      {"lha-add", "a.lzh", {arcprobe, "lha-add", "a.lzh", "small.txt"}, {arcprobe, "lha-add", "a.lzh", "big.bin"}, SIGTERM},
      {"lha-add -a", "b.lzh", {arcprobe, "lha-add", "b.lzh", "small.txt"}, {arcprobe, "lha-add", "-a", "b.lzh", "big.bin"}, SIGINT},
      {"bh-add", "a.bh", {arcprobe, "bh-add", "a.bh", "small.txt"}, {arcprobe, "bh-add", "a.bh", "big.bin"}, SIGTERM},
      {"zipprobe add", "a.zip", {zipprobe, "add", "a.zip", "small.txt"}, {zipprobe, "add", "a.zip", "big.bin"}, SIGINT},
      {"lha-delete", "d.lzh", {arcprobe, "lha-add", "-m0", "d.lzh", "big.bin", "small.txt"},
       {arcprobe, "lha-delete", "d.lzh", "SMALL.TXT"}, SIGTERM},
      {"bh-delete", "d.bh", {arcprobe, "bh-add", "-m0", "d.bh", "big.bin", "small.txt"},
       {arcprobe, "bh-delete", "d.bh", "small.txt"}, SIGINT},
      {"unsfx", "p.exe", {}, {arcprobe, "unsfx", "p.exe", "p.bh"}, SIGTERM},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string cmd;
    for (const std::string& a : row.make) cmd += Quote(a) + " ";
    if (!cmd.empty()) ASSERT_EQ(Shell(work, cmd), 0);
    const Bytes before = ReadBytes(work / row.archive);
    const std::set<std::string> files = Names(work);
    std::vector<std::string> add = row.add;
    for (std::string& a : add)
      if (a == row.archive || a == "big.bin" || a == "p.bh") a = (work / a).string();
    // The drivers name their sources relative to the current folder: run them in `work`.
    add.insert(add.begin(), {"/usr/bin/env", "-C", work.string()});
    const int status = SignalWhileWriting(add, work, tmp, row.sig);
    ASSERT_NE(status, -1) << "the writer finished before the signal";
    EXPECT_NE(status, 0);
    EXPECT_TRUE(ReadBytes(work / row.archive) == before) << "the old archive changed";
    EXPECT_EQ(Names(work), files) << "something stayed behind beside the archive";
    EXPECT_TRUE(fs::is_empty(tmp)) << "something stayed behind in the temporary folder";
  }
}

// The self-extractor converter, asked to stop, writes nothing and keeps an existing output.
TEST(WriterSignals, CancelledConversionLeavesNothing) {
  test_support::TempFolder dir("writer_signals");
  const std::string bh = testbuild::BuildBh({{"A.TXT", "alpha"}, {"B.TXT", "bravo bravo"}});
  Bytes program = testpe::DosStub(2, 900 % 512, 900);
  program.insert(program.end(), bh.begin(), bh.end());
  WriteBytes(dir.path() / "p.exe", program);
  WriteBytes(dir.path() / "p.bh", Bytes{'o', 'l', 'd'});
  struct Yes : SfxPrompts {
    bool AskYesNo(const std::string&) override { return true; }
    bool ReplaceExisting(const std::string&) override { return true; }
  } prompts;
  RequestCancel();
  const SfxStatus s = ConvertSelfExtractor(dir / "p.exe", dir / "p.bh", prompts);
  ClearCancelRequest();
  EXPECT_NE(s, SfxStatus::Converted);
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"p.bh", "p.exe"}));
  EXPECT_TRUE(ReadBytes(dir.path() / "p.bh") == (Bytes{'o', 'l', 'd'}));
  ASSERT_EQ(ConvertSelfExtractor(dir / "p.exe", dir / "p.bh", prompts), SfxStatus::Converted);
}
