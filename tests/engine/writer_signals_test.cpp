// A writer (or the self-extractor converter, or a job of the job controller) stopped by a signal
// (SIGTERM, SIGINT, SIGHUP) leaves nothing but the old archive, byte for byte: no rebuild or work
// file beside it and no temporary stream in the temporary folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <set>

#include "engine/core/entry_sink.h"
#include "engine/sfx/unsfx.h"
#include "tests/builders/bh_builder.h"
#include "tests/engine/extract_run_support.h"
#include "tests/engine/pe_test_builder.h"

namespace engine_tests::writer_signals {

extern char** environ;

using namespace engine;
using namespace extract_support;

namespace {

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Runs `argv` with its own temporary folder and has `sig` raised in it at its `at`-th stop
// check (PARCELON_TEST_SIGNAL): a chosen point of the writer's work, whatever the machine's
// speed. Returns the exit status (128 + the signal when the signal ended it).
int StoppedAt(const std::vector<std::string>& argv, const fs::path& tmp, int sig, int at,
              const std::vector<std::string>& moreEnv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env = {"TMPDIR=" + tmp.string(), "PATH=/usr/bin:/bin",
                                  "PARCELON_TEST_SIGNAL=" + std::to_string(at) + ":" + std::to_string(sig)};
  env.insert(env.end(), moreEnv.begin(), moreEnv.end());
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
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -3;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(WriterSignals, SignalLeavesTheOldArchiveAndNothingElse) {
  // Far enough into the run that the writer's work files exist, well before its end.
  constexpr int kStopCheck = 12;
  test_support::TempFolder dir("writer_signals");
  const fs::path work = dir.path() / "work", tmp = dir.path() / "tmp";
  fs::create_directories(work);
  fs::create_directories(tmp);
  WriteBytes(work / "small.txt", TextData(2000, 1));
  // Large enough that every writer makes a few dozen stop checks.
  WriteBytes(work / "big.bin", NoiseData(2u << 20, 2));
  const std::string arcprobe = PARCELON_ARCPROBE;
  const std::string zipprobe = fs::path(PARCELON_ARCPROBE).parent_path().string() + "/zipprobe/zipprobe";
  ASSERT_TRUE(fs::exists(zipprobe)) << zipprobe;
  const std::string jobprobe = fs::path(PARCELON_ARCPROBE).parent_path().string() + "/jobprobe/jobprobe";
  ASSERT_TRUE(fs::exists(jobprobe)) << jobprobe;
  // The job controller's settings, work folders and trash live in the test's folder.
  // Its job locks live in a runtime folder of its own, as on a desktop; without one they would
  // go to the temporary folder this test watches.
  const fs::path home = dir.path() / "home";
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all);
  const std::vector<std::string> jobEnv = {"HOME=" + home.string(), "PARCELON_HOME=" + (home / "windows").string(),
                                           "PARCELON_CONFIG=" + (home / "config").string(),
                                           "XDG_DATA_HOME=" + (home / "share").string(),
                                           "XDG_CONFIG_HOME=" + (home / "config").string(),
                                           "XDG_RUNTIME_DIR=" + (home / "run").string()};
  std::string jobShellEnv = "env";
  for (const std::string& e : jobEnv) jobShellEnv += " " + Quote(e);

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
      // Jobs of the job controller over an existing archive, from the command line.
      {"jobprobe Zip", "j.zip", {jobprobe, "add", "j.zip", "--format", "Zip", "small.txt"},
       {jobprobe, "add", "j.zip", "--format", "Zip", "big.bin"}, SIGTERM},
      {"jobprobe Lha", "j.LZH", {jobprobe, "add", "j.LZH", "--format", "Lha", "small.txt"},
       {jobprobe, "add", "j.LZH", "--format", "Lha", "big.bin"}, SIGINT},
      {"jobprobe Bh", "j.BH", {jobprobe, "add", "j.BH", "--format", "Bh", "small.txt"},
       {jobprobe, "add", "j.BH", "--format", "Bh", "big.bin"}, SIGHUP},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const bool job = row.add[0] == jobprobe;
    std::string cmd = job && !row.make.empty() ? jobShellEnv + " " : "";
    for (const std::string& a : row.make) cmd += Quote(a) + " ";
    if (!cmd.empty()) { ASSERT_EQ(Shell(work, cmd), 0); }
    const Bytes before = ReadBytes(work / row.archive);
    const std::set<std::string> files = Names(work);
    std::vector<std::string> add = row.add;
    for (std::string& a : add)
      if (a == row.archive || a == "big.bin" || a == "p.bh") a = (work / a).string();
    // The drivers name their sources relative to the current folder: run them in `work`.
    add.insert(add.begin(), {"/usr/bin/env", "-C", work.string()});
    const int status = StoppedAt(add, tmp, row.sig, kStopCheck, job ? jobEnv : std::vector<std::string>{});
    ASSERT_GE(status, 0) << "the writer did not run";
    EXPECT_NE(status, 0) << "the writer finished before the signal";
    EXPECT_TRUE(ReadBytes(work / row.archive) == before) << "the old archive changed";
    EXPECT_EQ(Names(work), files) << "something stayed behind beside the archive";
    EXPECT_TRUE(fs::is_empty(tmp)) << "something stayed behind in the temporary folder";
    if (job) {
      EXPECT_TRUE(!fs::exists(home / "share/Trash/files") || fs::is_empty(home / "share/Trash/files"))
          << "the old archive went to the trash";
    }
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

}  // namespace engine_tests::writer_signals
