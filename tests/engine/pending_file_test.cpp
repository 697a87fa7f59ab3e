// How a file sink's output gets its name, for each kind of pending file (anonymous, named, and
// anonymous without a way to link it): nothing shows under the name before Commit, an existing
// file is kept on failure and replaced whole on success, links at the name are replaced rather
// than written through, and nothing is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/entry_sink.h"
#include "engine/core/file_stamp.h"
#include "engine/core/pending_file.h"
#include "engine/core/pending_stream.h"
#include "engine/core/replace_file.h"
#include "engine/core/safe_path.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"

namespace engine_tests::pending_file {

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Names in `dir`, sorted; links are listed as they are, not followed.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct KindCase {
  PendingFileKind kind;
  const char* label;
};
const KindCase kKinds[] = {{PendingFileKind::Anonymous, "anonymous"},
                           {PendingFileKind::Named, "named"},
                           {PendingFileKind::UnlinkableAnonymous, "unlinkable anonymous"}};

class PendingFileTest : public ::testing::Test {
 protected:
  void TearDown() override { SetPendingFileKindForTest(PendingFileKind::Anonymous); }
  // A fresh folder for one kind, opened as an output folder.
  fs::path Folder(const KindCase& k, OutputFolder& folder) {
    SetPendingFileKindForTest(k.kind);
    fs::path dir = tmp.path() / (std::string("k") + std::to_string(static_cast<int>(k.kind)) + "_" +
                                 std::to_string(++made));
    fs::create_directories(dir);
    EXPECT_TRUE(folder.Open(dir.string() + "/", "", false));
    return dir;
  }
  test_support::TempFolder tmp{"pending_file"};
  int made = 0;
};

TEST_F(PendingFileTest, NameShowsNothingUntilCommit) {
  for (const KindCase& k : kKinds) {
    OutputFolder folder;
    const fs::path dir = Folder(k, folder);
    EntrySink out;
    ASSERT_TRUE(out.OpenFile(folder, "new.txt")) << k.label;
    const std::string data(300000, 'd');  // past the write buffer: bytes reach the file early
    out.Write(Bytes(data), data.size());
    for (const std::string& n : Names(dir)) {
      EXPECT_NE(n, "new.txt") << k.label;
      // Only the named kind shows a temporary name while writing.
      EXPECT_EQ(k.kind, PendingFileKind::Named) << k.label << ": " << n;
      EXPECT_EQ(n.rfind(kSinkTempPrefix, 0), 0u) << k.label;
    }
    ASSERT_EQ(out.Commit(int64_t{1600000000}, 0640), 0) << k.label;
    EXPECT_EQ(Names(dir), std::vector<std::string>{"new.txt"}) << k.label;
    EXPECT_EQ(test_support::ReadText(dir / "new.txt"), data) << k.label;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << k.label;
    EXPECT_EQ(st.st_mtime, 1600000000) << k.label;
    EXPECT_EQ(st.st_nlink, 1u) << k.label;
  }
}

// A failed entry leaves the old file as it was; a committed one replaces it whole, by a new
// file (whoever still reads the old one keeps reading it), with nothing else left.
TEST_F(PendingFileTest, ExistingFileKeptOnFailureAndReplacedOnCommit) {
  for (const KindCase& k : kKinds) {
    OutputFolder folder;
    const fs::path dir = Folder(k, folder);
    std::ofstream(dir / "keep.txt") << "original";
    {
      EntrySink out;
      ASSERT_TRUE(out.OpenFile(folder, "keep.txt")) << k.label;
      out.SetLimit(3);
      EXPECT_THROW(out.Write(Bytes("longer"), 6), E_RAISE) << k.label;
    }
    EXPECT_EQ(test_support::ReadText(dir / "keep.txt"), "original") << k.label;
    EXPECT_EQ(Names(dir), std::vector<std::string>{"keep.txt"}) << k.label;
    {
      // A check that fails at the end drops the entry the same way.
      EntrySink out;
      ASSERT_TRUE(out.OpenFile(folder, "keep.txt")) << k.label;
      out.Write(Bytes("bad"), 3);
      out.Drop();
    }
    EXPECT_EQ(test_support::ReadText(dir / "keep.txt"), "original") << k.label;
    EXPECT_EQ(Names(dir), std::vector<std::string>{"keep.txt"}) << k.label;

    const int old = ::open((dir / "keep.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old, 0);
    EntrySink out;
    ASSERT_TRUE(out.OpenFile(folder, "keep.txt")) << k.label;
    out.Write(Bytes("new"), 3);
    ASSERT_EQ(out.Commit(), 0) << k.label;
    EXPECT_EQ(test_support::ReadText(dir / "keep.txt"), "new") << k.label;
    EXPECT_EQ(Names(dir), std::vector<std::string>{"keep.txt"}) << k.label;
    char buf[16] = {};
    EXPECT_EQ(::pread(old, buf, sizeof buf, 0), 8) << k.label;
    EXPECT_STREQ(buf, "original") << k.label;
    ::close(old);
  }
}

// A link at the name is replaced by the file; what it points at (present or not) is never
// written. A folder at the name refuses the entry and stays.
TEST_F(PendingFileTest, LinksAndFoldersAtTheNameAreNotWrittenThrough) {
  for (const KindCase& k : kKinds) {
    OutputFolder folder;
    const fs::path dir = Folder(k, folder);
    const fs::path elsewhere = dir.string() + "_elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "victim") << "keep";
    fs::create_symlink(elsewhere / "victim", dir / "link");
    fs::create_symlink(elsewhere / "absent", dir / "dangling");
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "inside") << "in";
    for (const char* name : {"link", "dangling"}) {
      EntrySink out;
      ASSERT_TRUE(out.OpenFile(folder, name)) << k.label;
      out.Write(Bytes("payload"), 7);
      ASSERT_EQ(out.Commit(), 0) << k.label << " " << name;
      EXPECT_FALSE(fs::is_symlink(dir / name)) << k.label << " " << name;
      EXPECT_EQ(test_support::ReadText(dir / name), "payload") << k.label << " " << name;
    }
    EXPECT_EQ(Names(elsewhere), std::vector<std::string>{"victim"}) << k.label;
    EXPECT_EQ(test_support::ReadText(elsewhere / "victim"), "keep") << k.label;

    EntrySink out;
    ASSERT_TRUE(out.OpenFile(folder, "sub")) << k.label;
    out.Write(Bytes("payload"), 7);
    EXPECT_EQ(out.Commit(), msg::WriteError) << k.label;
    EXPECT_TRUE(fs::is_directory(dir / "sub")) << k.label;
    EXPECT_EQ(test_support::ReadText(dir / "sub" / "inside"), "in") << k.label;
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"dangling", "link", "sub"})) << k.label;
  }
}

// Gives `dir` a default ACL of rwx for owner, group and others: new files in it get 0666
// whatever the umask.
void SetOpenDefaultAcl(const fs::path& dir) {
  struct Entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  struct {
    uint32_t version = 2;
    Entry entries[3] = {{0x01, 7, 0xFFFFFFFFu}, {0x04, 7, 0xFFFFFFFFu}, {0x20, 7, 0xFFFFFFFFu}};
  } acl;
  ASSERT_EQ(::setxattr(dir.c_str(), "system.posix_acl_default", &acl, sizeof acl, 0), 0) << std::strerror(errno);
}

// The stored mode is what the file gets, whatever the umask or a default ACL of the folder;
// without one the umask (or the ACL) decides.
TEST_F(PendingFileTest, ModesWithAndWithoutTheUmask) {
  struct ModeCase {
    mode_t umask;
    bool acl;
    std::optional<mode_t> stored;
    mode_t expected;
  } cases[] = {{022, false, 0644, 0644},         {077, false, 0644, 0644}, {077, false, std::nullopt, 0600},
               {022, false, std::nullopt, 0644}, {0, false, 0755, 0755},   {022, false, 04755, 0755},
               {022, true, 0644, 0644},          {022, true, std::nullopt, 0666}};
  const mode_t saved = ::umask(022);
  for (const KindCase& k : kKinds) {
    for (const ModeCase& c : cases) {
      OutputFolder folder;
      const fs::path dir = Folder(k, folder);
      if (c.acl) SetOpenDefaultAcl(dir);
      ::umask(c.umask);
      EntrySink out;
      ASSERT_TRUE(out.OpenFile(folder, "f")) << k.label;
      out.Write(Bytes("x"), 1);
      EXPECT_EQ(out.Commit(std::nullopt, c.stored), 0) << k.label;
      ::umask(022);
      struct stat st {};
      ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.expected) << k.label << " umask " << c.umask << (c.acl ? " ACL" : "");
    }
  }
  ::umask(saved);
}

// A full disk (a file-size limit in a child process) fails the entry: the existing file stays
// and no temporary is left.
TEST_F(PendingFileTest, FullDiskLeavesTheExistingFile) {
  for (const KindCase& k : kKinds) {
    OutputFolder folder;
    const fs::path dir = Folder(k, folder);
    std::ofstream(dir / "big") << "existing";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim {1 << 16, 1 << 16};
      setrlimit(RLIMIT_FSIZE, &lim);
      const std::string data(1 << 20, 'b');
      int code = 0;
      try {
        EntrySink out;
        if (!out.OpenFile(folder, "big")) _exit(20);
        out.Write(Bytes(data), data.size());
        code = out.Commit();
      } catch (const E_RAISE& e) {
        code = e.Code;
      }
      _exit(code == msg::DiskFull ? 0 : 10);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << k.label;
    EXPECT_EQ(WEXITSTATUS(status), 0) << k.label;
    EXPECT_EQ(test_support::ReadText(dir / "big"), "existing") << k.label;
    EXPECT_EQ(Names(dir), std::vector<std::string>{"big"}) << k.label;
  }
}

// A writer's new archive (PendingStream): the archive's mode from its creation, whatever the
// umask, never a name of its own while written (but for the named kind), and published over the
// archive in its folder or from another folder; dropped, it leaves nothing.
TEST_F(PendingFileTest, AWritersStreamHasTheArchivesModeAndNoNameUntilPublished) {
  const mode_t saved = ::umask(077);
  for (const KindCase& k : kKinds) {
    for (const bool elsewhere : {false, true}) {
      OutputFolder unused;
      const fs::path dir = Folder(k, unused);
      const fs::path work = dir / "work";
      fs::create_directories(work);
      test_support::WriteBytes(dir / "a.LZH", {'o', 'l', 'd'});
      ASSERT_EQ(::chmod((dir / "a.LZH").c_str(), 0640), 0);
      const fs::path built = elsewhere ? work : dir;
      PendingStream out;
      ASSERT_TRUE(out.Create(built.string(), 0640, true)) << k.label;
      struct stat st {};
      ASSERT_EQ(::fstat(out.Descriptor(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0640u) << k.label << ": before any byte";
      const std::string data(200000, 'n');
      out.Write(data.data(), data.size());
      out.TruncateHere();
      const std::vector<std::string> expected{"a.LZH", "work"};
      if (k.kind != PendingFileKind::Named) {
        EXPECT_EQ(Names(dir), expected) << k.label;
        EXPECT_TRUE(Names(work).empty()) << k.label;
      }
      FileStamp stamp = StampOf((dir / "a.LZH").string());
      ASSERT_TRUE(out.Publish((dir / "a.LZH").string(), stamp)) << k.label << (elsewhere ? " elsewhere" : "");
      EXPECT_EQ(stamp, StampOf((dir / "a.LZH").string())) << k.label << ": the stamp follows the new file";
      EXPECT_EQ(test_support::ReadText(dir / "a.LZH"), data) << k.label;
      ASSERT_EQ(::stat((dir / "a.LZH").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0640u) << k.label;
      EXPECT_EQ(Names(dir), expected) << k.label;
      EXPECT_TRUE(Names(work).empty()) << k.label;

      PendingStream dropped;
      ASSERT_TRUE(dropped.Create(built.string(), 0666, false)) << k.label;
      dropped.Write("x", 1);
      dropped.Drop();
      EXPECT_EQ(Names(dir), expected) << k.label;
      EXPECT_TRUE(Names(work).empty()) << k.label;
    }
  }
  ::umask(saved);
}

// An archive's result takes the name only against the stamp its job read: a new archive only a
// free name (never a file that appeared meanwhile), an existing one only while the name shows it
// (never another program's file put there since); what fails leaves the name as it was and
// nothing else behind, for every kind of pending file, also where the file system has no
// renameat2 flags. A named temporary carries its maker.
TEST_F(PendingFileTest, AnArchivesResultTakesTheNameOnlyWhileItShowsTheStampTheJobRead) {
  const struct {
    const char* what;
    bool before;   // a file at the name when the job read it
    bool theirs;   // another program's file put at the name since
    int expected;  // PublishOver's answer
  } cases[] = {
      {"new archive, name free", false, false, 0},
      {"new archive, name taken meanwhile", false, true, EEXIST},
      {"existing archive, unchanged", true, false, 0},
      {"existing archive, replaced meanwhile", true, true, EBUSY},
  };
  for (const bool flagsRefused : {false, true}) {
   SetRenameFlagsRefusedForTest(flagsRefused);
   for (const KindCase& k : kKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(k.label) + ": " + c.what + (flagsRefused ? ", no renameat2 flags" : ""));
      OutputFolder unused;
      const fs::path dir = Folder(k, unused);
      const std::string name = (dir / "a.zip").string();
      if (c.before) test_support::WriteBytes(name, {'o', 'l', 'd'});
      FileStamp stamp = StampOf(name);
      PendingFile file;
      ASSERT_TRUE(file.CreateIn(dir.string(), 0644, true));
      if (k.kind == PendingFileKind::Named) {
        const std::vector<std::string> names = Names(dir);
        const std::string prefix = std::string(kSinkTempPrefix) + std::to_string(::getpid()) + "-";
        EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                                [&](const std::string& n) { return n.rfind(prefix, 0) == 0 && n.size() == prefix.size() + 8; }))
            << "the named temporary carries its maker";
      }
      ASSERT_EQ(::write(file.Fd(), "new", 3), 3);
      if (c.theirs) {
        test_support::WriteBytes(dir / "theirs", {'t', 'h', 'e', 'i', 'r', 's'});
        ASSERT_EQ(::rename((dir / "theirs").c_str(), name.c_str()), 0);
      }
      const FileStamp read = stamp;
      EXPECT_EQ(file.PublishOver("a.zip", stamp), c.expected);
      EXPECT_EQ(test_support::ReadText(name), c.expected == 0 ? "new" : c.theirs ? "theirs" : "old");
      EXPECT_EQ(Names(dir), std::vector<std::string>{"a.zip"}) << "nothing else is left";
      if (c.expected == 0) EXPECT_EQ(stamp, StampOf(name));
      else EXPECT_EQ(stamp, read);
    }
   }
  }
  SetRenameFlagsRefusedForTest(false);
}

}  // namespace

}  // namespace engine_tests::pending_file
