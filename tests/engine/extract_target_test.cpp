// Where extraction writes, and what it leaves behind when it cannot: relative targets, links
// already in the target, entries that cannot be created, folder entries, a full disk and an
// interrupted driver. Archives are made by Info-ZIP's zip in each test's own folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/formats/zip/unzip.h"
#include "tests/builders/bound_by_permissions.h"
#include "tests/builders/shell.h"
#include "tests/builders/temp_folder.h"
#include "tests/engine/zip_test_support.h"

namespace engine_tests::extract_target {

using namespace zip_test;

namespace {

// Regular files and folders below `dir`, as relative names ("name/" for folders), sorted.
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    std::string rel = fs::relative(e.path(), dir).string();
    names.push_back(e.is_directory() && !e.is_symlink() ? rel + "/" : rel);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// True when process `pid` has a file open in `dir`: the pending file of an entry, which has
// a temporary name or (anonymous) none.
bool WritesInto(pid_t pid, const fs::path& dir) {
  std::error_code ec;
  for (auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code linkError;
    const std::string target = fs::read_symlink(e.path(), linkError).string();
    if (!linkError && target.rfind(dir.string() + "/", 0) == 0) return true;
  }
  return false;
}

class ExtractTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    src = tmp.path() / "src";
    fs::create_directories(src);
  }
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((src / rel).parent_path());
    std::ofstream(src / rel, std::ios::binary) << text;
  }
  Recorder Extract(const std::string& archive, const std::string& target, bool testOnly = false) {
    TUnZIP z;
    Recorder r;
    r.Attach(z);
    z.SetArchiveFile(archive);
    z.SetExtractDir(target);
    z.UseStoredDirs = true;
    z.TestOnly = testOnly;
    z.ExtractEntries();
    return r;
  }
  test_support::TempFolder tmp{"extract_target"};
  fs::path src;
};

// With a relative target every entry lands below that one folder, however many folders the
// entries name; the same with no target and a relative archive name.
TEST_F(ExtractTarget, RelativeTargetIsResolvedOnceForTheRun) {
  Write("a.txt", "a");
  Write("docs/b.txt", "b");
  Write("docs/deeper/README", "r");
  Sh(src, "zip -q -r ../a.zip a.txt docs/b.txt docs/deeper/README");
  const fs::path cwd = fs::current_path();
  fs::current_path(tmp.path());
  Recorder r = Extract("a.zip", "out");
  Recorder noTarget = Extract("a.zip", "");
  fs::current_path(cwd);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(Tree(tmp.path() / "out"), (std::vector<std::string>{"a.txt", "docs/", "docs/b.txt", "docs/deeper/",
                                                                 "docs/deeper/README"}));
  // No target: the archive's folder is the target (the first stored folder is adopted).
  EXPECT_TRUE(noTarget.errors.empty());
  EXPECT_EQ(ReadText(tmp.path() / "a.txt"), "a");
  EXPECT_EQ(ReadText(tmp.path() / "docs/b.txt"), "b");
}

// A link already in the target is never followed: the entry through it is refused, the place
// it points at stays untouched, and the run goes on.
TEST_F(ExtractTarget, LinksInTheTargetAreNotFollowed) {
  Write("link/file", "payload");
  Write("link2", "replaces the link itself");
  Write("z.txt", "last");
  Sh(src, "zip -q -r ../a.zip link/file link2 z.txt");
  const fs::path out = tmp.path() / "out", elsewhere = tmp.path() / "elsewhere";
  fs::create_directories(out);
  fs::create_directories(elsewhere);
  fs::create_symlink(elsewhere, out / "link");
  std::ofstream(elsewhere / "victim") << "keep";
  fs::create_symlink(elsewhere / "victim", out / "link2");
  Recorder r = Extract((tmp.path() / "a.zip").string(), out.string());
  EXPECT_EQ(r.errors, (std::vector<std::pair<std::string, int>>{{(out / "link/file").string(), msg::OpenError}}));
  EXPECT_EQ(Tree(elsewhere), std::vector<std::string>{"victim"});
  EXPECT_EQ(ReadText(elsewhere / "victim"), "keep");
  // A file entry named like the link replaces the link, not what it points at.
  EXPECT_FALSE(fs::is_symlink(out / "link2"));
  EXPECT_EQ(ReadText(out / "link2"), "replaces the link itself");
  EXPECT_EQ(ReadText(out / "z.txt"), "last");
}

// An entry that cannot be created is reported and the run goes on with the next one.
TEST_F(ExtractTarget, AnEntryThatCannotBeCreatedDoesNotEndTheRun) {
  Write("a", "a file");
  Write("x/a/b", "under a folder named like the file");
  Write("ro/f.txt", "in a read-only folder");
  Write("c.txt", "last");
  // "a" as a file, then "a/b" needs "a" as a folder.
  Sh(src, "zip -q ../a.zip a && cd x && zip -q ../../a.zip a/b && cd .. && zip -q ../a.zip ro/f.txt c.txt");
  const fs::path out = tmp.path() / "out";
  fs::create_directories(out / "ro");
  fs::permissions(out / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  // In a child bound by the permission bits, so the read-only folder refuses also under root.
  const int result = test_support::RunBoundByPermissions([&] {
    if (std::ofstream(out / "ro" / "probe")) return 1;  // the refusal this case needs
    Recorder r = Extract((tmp.path() / "a.zip").string(), out.string());
    if (r.Codes() != std::vector<int>{msg::OpenError, msg::OpenError}) return 2;
    if (ReadText(out / "a") == "a file" && ReadText(out / "c.txt") == "last") return 0;
    return 3;
  });
  fs::permissions(out / "ro", fs::perms::owner_all);
  EXPECT_EQ(result, 0) << "1: the read-only folder took a file; 2: not exactly the two entries refused "
                          "(a/b under the file a, ro/f.txt); 3: the other entries were not extracted";
  EXPECT_FALSE(fs::exists(out / "ro" / "f.txt"));
}

// Folder entries make folders (also empty ones), and an archive of folders only is not
// "Nothing to do" for extraction or test.
TEST_F(ExtractTarget, FolderEntriesAreCreated) {
  fs::create_directories(src / "empty/inner");
  fs::create_directories(src / "full");
  Write("full/f.txt", "f");
  Sh(src, "zip -q -r ../mixed.zip empty full && zip -q -r ../folders.zip empty");
  const fs::path out = tmp.path() / "out";
  Recorder r = Extract((tmp.path() / "mixed.zip").string(), out.string());
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(Tree(out), (std::vector<std::string>{"empty/", "empty/inner/", "full/", "full/f.txt"}));
  for (bool testOnly : {false, true}) {
    const fs::path out2 = tmp.path() / (testOnly ? "t" : "x");
    Recorder f = Extract((tmp.path() / "folders.zip").string(), out2.string(), testOnly);
    EXPECT_TRUE(f.errors.empty()) << testOnly;
    if (!testOnly) {
      EXPECT_EQ(Tree(out2), (std::vector<std::string>{"empty/", "empty/inner/"}));
    }
  }
}

// A full disk (a file-size limit in a child process stands in for it) is an error for that
// entry: the existing file is kept and no temporary file stays behind.
TEST_F(ExtractTarget, FullDiskKeepsTheExistingFile) {
  std::string big(2 << 20, 'x');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  Write("big.txt", big);
  Write("small.txt", "fits");
  Sh(src, "zip -q ../a.zip big.txt small.txt");
  const fs::path out = tmp.path() / "out";
  fs::create_directories(out);
  std::ofstream(out / "big.txt") << "existing";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);  // writes past the limit then fail with EFBIG instead
    struct rlimit lim {1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &lim);
    Recorder r = Extract((tmp.path() / "a.zip").string(), out.string());
    _exit(r.Codes() == std::vector<int>{msg::DiskFull} ? 0 : 10 + static_cast<int>(r.Codes().size()));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child saw other reports than one 25125";
  EXPECT_EQ(ReadText(out / "big.txt"), "existing");
  EXPECT_EQ(ReadText(out / "small.txt"), "fits");
  EXPECT_EQ(Tree(out), (std::vector<std::string>{"big.txt", "small.txt"}));
}

// A disk that a large entry fills fails that entry only: the small entries before it, still on
// their way to the disk, are written first. The disk is a small tmpfs in a mount namespace of a
// child process (as root, as CI runs).
TEST_F(ExtractTarget, ALaterLargeEntryFillingTheDiskFailsOnlyItself) {
  std::string noise(2 << 20, '\0');
  uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  std::string list;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "s" + std::to_string(i) + ".txt";
    Write(name, std::string(3000, static_cast<char>('a' + i % 26)));
    list += name + " ";
  }
  Write("zbig.bin", noise);
  Sh(src, "zip -q -0 ../a.zip " + list + "zbig.bin");
  const fs::path out = tmp.path() / "disk";
  fs::create_directories(out);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("parcelon-test", out.c_str(), "tmpfs", 0, "size=1m") != 0)
      _exit(3);
    Recorder r = Extract((tmp.path() / "a.zip").string(), out.string());
    int failed = 0, wrong = 0;
    for (const auto& [path, ok] : r.ends) {
      const bool big = path.find("zbig.bin") != std::string::npos;
      if (!ok) ++failed;
      if (ok == big) ++wrong;
    }
    for (int i = 0; i < 60 && !wrong; ++i)
      if (!fs::exists(out / ("s" + std::to_string(i) + ".txt"))) ++wrong;
    _exit(r.ends.size() != 61 ? 4 : wrong ? 10 + std::min(wrong, 100) : r.Codes() == std::vector<int>{msg::DiskFull} ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 3) << "no mount namespace with a tmpfs (needs root)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "4: not every entry ended; 5: other reports than one 25125; "
                                        "10+n: n entries with another entry's outcome";
}

// SIGINT, SIGTERM or SIGPIPE while arcprobe writes a large entry cancel the run: nothing of
// the entry stays in the target and the exit status says it failed.
TEST_F(ExtractTarget, InterruptedDriverLeavesNoTemporaryFile) {
  Sh(src, "head -c 400000000 /dev/zero > zeros.bin && zip -q ../big.zip zeros.bin && rm zeros.bin");
  for (int sig : {SIGINT, SIGTERM, SIGPIPE}) {
    const fs::path out = tmp.path() / ("out" + std::to_string(sig));
    fs::create_directories(out);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(PARCELON_ARCPROBE, "arcprobe", "extract", (tmp.path() / "big.zip").c_str(), out.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Signal once the entry's file is open, that is while the entry is being written.
    bool seen = false;
    for (int i = 0; i < 20000 && !seen; ++i) {
      seen = WritesInto(pid, out);
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(seen) << sig;
    ASSERT_TRUE(WIFEXITED(status)) << sig;
    EXPECT_EQ(WEXITSTATUS(status), 1) << sig;
    EXPECT_TRUE(fs::is_empty(out)) << sig;
  }
}

}  // namespace

namespace {

// Names holding control characters cannot forge lines or fields of arcprobe's output: tabs,
// newlines and escape characters come out as escapes.
TEST_F(ExtractTarget, DriverEscapesControlCharactersInNames) {
  const std::string name = "a\tb\nc\x1b[31m.txt";
  std::ofstream(src / name) << "x";
  Sh(src, "zip -q ../ctl.zip *");
  const std::string arcprobe = PARCELON_ARCPROBE;
  auto run = [&](const std::string& args) { return test_support::ShellOutput(arcprobe + " " + args + " 2>&1"); };
  const std::string listed = run("list '" + (tmp.path() / "ctl.zip").string() + "'");
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;
  EXPECT_EQ(listed.rfind("a\\tb\\nc\\x1b[31m.txt\t1\t", 0), 0u) << listed;
  const std::string tested = run("test '" + (tmp.path() / "ctl.zip").string() + "'");
  EXPECT_EQ(tested, "a\\tb\\nc\\x1b[31m.txt: OK\n1 entries OK\n");

  // Escapes in the middle of a name and at its end, and a name with none after one with some:
  // each test line is built in one buffer that the next entry reuses.
  fs::remove_all(src);
  fs::create_directories(src);
  std::ofstream(src / "d\x7f" "e\rf\x01") << "x";
  std::ofstream(src / "plain name.txt") << "y";
  Sh(src, "zip -q ../more.zip *");
  const std::string more = run("test '" + (tmp.path() / "more.zip").string() + "'");
  EXPECT_EQ(more, "d\\x7fe\\rf\\x01: OK\nplain name.txt: OK\n2 entries OK\n");
}

}  // namespace

}  // namespace engine_tests::extract_target
