// Reading archives through the zip library: listing and extracting what zip and 7-Zip wrote,
// the overwrite rules, passwords, pruning, damaged data and hostile names.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <map>
#include <vector>

#include "tests/platform/ziplib/ziplib_support.h"

using namespace ziptest;
using ziplib::TZipLibrary;
using ziplib::TZipLibFileStats;

namespace {

// Runs each test inside its own temporary folder and restores the previous working folder
// afterwards.
class ZipLibExtract : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  TempDir dir_;
  std::filesystem::path old_;
};

// Maps each regular file below root, keyed by its path relative to root, to its contents; folders
// leave no key, so trees compare by files alone.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> files;
  for (auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file())
      files[std::filesystem::relative(e.path(), root).string()] = ReadFile(e.path().string());
  return files;
}

TEST_F(ZipLibExtract, PeerArchivesAreListedAndExtractedWithAndWithoutPaths) {
  WriteFile("src/readme.txt", "read me\n");
  WriteFile("src/docs/manual.txt", std::string(20000, 'm'));
  WriteFile("src/docs/deep/empty.dat", "");
  // Both tools run inside src, so the stored names carry no src prefix.
  const std::vector<std::pair<std::string, std::string>> makers = {
      {"zip", "cd src && zip -q -r ../peer.zip ."},
      {"7zz", "cd src && 7zz a -tzip -bd ../peer.zip . >/dev/null"},
  };
  for (const auto& [tool, cmd] : makers) {
    SCOPED_TRACE(tool);
    std::filesystem::remove_all("peer.zip");
    std::filesystem::remove_all("out");
    ASSERT_EQ(Shell(cmd), 0);
    TZipLibrary zip;
    zip.ZipFileName = "peer.zip";
    std::map<std::string, uint64_t> listed;
    zip.OnListing = [&](const TZipLibFileStats& s) { listed[s.FileName] = s.Size; };
    ASSERT_EQ(zip.List(), 0);
    // "read me\n" is 8 bytes.
    EXPECT_EQ(listed["readme.txt"], 8u);
    EXPECT_EQ(listed["docs/manual.txt"], 20000u);
    EXPECT_EQ(listed.count("docs/deep/empty.dat"), 1u);
    EXPECT_EQ(listed.count("docs/"), 1u) << "folders are reported too";

    zip.ExtractDirectory = "out/with";
    zip.UsePaths = true;
    ASSERT_EQ(zip.Extract(0), 0);
    EXPECT_EQ(Tree("out/with"), Tree("src"));
    zip.ExtractDirectory = "out/flat";
    zip.UsePaths = false;
    // Without paths, "*.txt" is expected to match docs/manual.txt as well, while empty.dat is left
    // out.
    zip.FilesToProcess = {"*.txt"};
    ASSERT_EQ(zip.Extract(0), 0);
    EXPECT_EQ(Tree("out/flat"), (std::map<std::string, std::string>{
                                    {"manual.txt", std::string(20000, 'm')}, {"readme.txt", "read me\n"}}));
  }
}

// k.zip holds three entries dated entryTime; each case starts t with a.txt older, b.txt newer and
// no c.txt.
TEST_F(ZipLibExtract, KindsAndOverwriteDecideWhichFilesAreWritten) {
  const std::time_t entryTime = 1600000000;
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) {
    WriteFile(n, std::string("archived ") + n);
    SetTime(n, entryTime);
  }
  ASSERT_EQ(Shell("zip -q k.zip a.txt b.txt c.txt"), 0);
  struct Case {
    const char* label;
    int kind;
    ziplib::TZipOverwrite overwrite;
    int reply;
    std::string written;  // files that now hold the archived text
    std::string asked;
  };
  // Per the cases, Reply 1 allows a replacement and 0 refuses it, and only the existing a and b
  // are asked about. The missing c is written by every kind but freshen, which writes only a, the
  // older existing file.
  const std::vector<Case> cases = {
      {"all, always", 0, ziplib::xowAlways, 0, "abc", ""},
      {"all, never", 0, ziplib::xowNever, 0, "c", ""},
      {"all, ask yes", 0, ziplib::xowAsk, 1, "abc", "a b "},
      {"all, ask no", 0, ziplib::xowAsk, 0, "c", "a b "},
      {"freshen", 1, ziplib::xowAlways, 0, "a", ""},
      {"update", 2, ziplib::xowAlways, 0, "ac", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all("t");
    WriteFile("t/a.txt", "older file");
    SetTime("t/a.txt", entryTime - 3600);
    WriteFile("t/b.txt", "newer file");
    SetTime("t/b.txt", entryTime + 3600);
    TZipLibrary zip;
    zip.ZipFileName = "k.zip";
    zip.ExtractDirectory = "t";
    zip.Overwrite = c.overwrite;
    std::string asked;
    zip.OnReplace = [&](ziplib::TZipLibReplace& r) {
      // Records the first letter of the name asked about.
      asked += std::filesystem::path(r.FileName).filename().string().substr(0, 1) + " ";
      r.Reply = c.reply;
    };
    ASSERT_EQ(zip.Extract(c.kind), 0);
    std::string written;
    for (const char* n : {"a", "b", "c"})
      if (ReadFile("t/" + std::string(n) + ".txt") == std::string("archived ") + n + ".txt") written += n;
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(asked, c.asked);
    if (c.written.find('a') != std::string::npos) {
      // An extracted file takes the entry's time.
      EXPECT_EQ(FileTime("t/a.txt"), entryTime);
    }
  }
}

TEST_F(ZipLibExtract, PasswordQueryIsAskedUntilRightOrCancelled) {
  WriteFile("secret.txt", std::string(4000, 's'));
  WriteFile("plain.txt", "plain");
  // zip salts the encryption header at random, and one header in 256 takes a wrong password
  // past the one-byte check: the archive is made again until unzip refuses both wrong ones
  // (its exit code 82).
  bool refused = false;
  for (int tries = 0; tries < 32 && !refused; ++tries) {
    // secret.txt is encrypted with "right" and plain.txt is added without a password, so only
    // secret.txt can prompt.
    ASSERT_EQ(Shell("rm -f enc.zip && zip -q -P right enc.zip secret.txt && zip -q enc.zip plain.txt"), 0);
    refused = Shell("unzip -qq -t -P wrong enc.zip secret.txt 2>/dev/null") == 82 &&
              Shell("unzip -qq -t -P bad enc.zip secret.txt 2>/dev/null") == 82;
  }
  ASSERT_TRUE(refused);
  struct Case {
    const char* label;
    std::string preset;
    std::vector<std::string> answers;  // "" = Cancel
    bool handler;
    int result;
    int queries;
  };
  // Reply 2 accepts the given password and 1 cancels, as the handler sets; a cancel or a missing
  // handler ends with zrAborted.
  const std::vector<Case> cases = {
      {"preset password", "right", {}, true, 0, 0},
      {"wrong then right", "", {"wrong", "right"}, true, 0, 2},
      {"wrong preset, then right", "bad", {"right"}, true, 0, 1},
      {"cancelled", "", {"wrong", ""}, true, ziplib::zrAborted, 2},
      {"nobody to ask", "", {}, false, ziplib::zrAborted, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all("o");
    TZipLibrary zip;
    zip.ZipFileName = "enc.zip";
    zip.ExtractDirectory = "o";
    zip.Password = c.preset;
    int queries = 0;
    if (c.handler)
      zip.OnPwdQuery = [&](ziplib::TZipLibPwdQuery& q) {
        EXPECT_EQ(q.FileName, "secret.txt");
        // at throws when the library asks more often than the case has answers, which fails the
        // case.
        const std::string& a = c.answers.at(static_cast<size_t>(queries++));
        q.Password = a;
        q.Reply = a.empty() ? 1 : 2;
      };
    EXPECT_EQ(zip.Extract(0), c.result);
    EXPECT_EQ(queries, c.queries);
    if (c.result == 0) {
      EXPECT_EQ(ReadFile("o/secret.txt"), std::string(4000, 's'));
    }
    // A failed extraction must not leave secret.txt behind.
    EXPECT_FALSE(c.result != 0 && std::filesystem::exists("o/secret.txt")) << "no partial output";
  }
}

TEST_F(ZipLibExtract, OurPasswordedArchiveComesBackThroughUs) {
  WriteFile("in/one.txt", std::string(10000, '1'));
  TZipLibrary zip;
  zip.ZipFileName = "ours.zip";
  zip.FilesToProcess = {"in/one.txt"};
  zip.Password = std::string(100, 'p');  // only the first 80 characters count
  ASSERT_EQ(zip.Add(0), 0);
  // Readers given only the first 80 characters accept the archive.
  EXPECT_EQ(CheckWithReaders("ours.zip", std::string(80, 'p')), "");
  zip.Password = std::string(80, 'p');
  zip.ExtractDirectory = "back";
  zip.FilesToProcess.clear();
  ASSERT_EQ(zip.Extract(0), 0);
  EXPECT_EQ(ReadFile("back/one.txt"), std::string(10000, '1'));
}

TEST_F(ZipLibExtract, DeletePrunesAPeerArchive) {
  WriteFile("p/keep.txt", "keep");
  WriteFile("p/drop.log", "drop");
  WriteFile("p/sub/drop.txt", "drop too");
  WriteFile("p/sub/keep.dat", "keep too");
  // Zipped from inside p, so the names have no p prefix.
  ASSERT_EQ(Shell("cd p && zip -q -r ../prune.zip ."), 0);
  TZipLibrary zip;
  zip.ZipFileName = "prune.zip";
  // "*.log" matches the top-level drop.log and the second name selects one entry exactly; the keep
  // files stay.
  zip.FilesToProcess = {"*.log", "sub/drop.txt"};
  std::string deleting;
  zip.OnDeleting = [&](const TZipLibFileStats& s) { deleting += s.FileName + " "; };
  ASSERT_EQ(zip.Delete(), 0);
  // Deletions are reported in this order.
  EXPECT_EQ(deleting, "drop.log sub/drop.txt ");
  std::string names = ZipNames("prune.zip");
  EXPECT_EQ(names.find("drop"), std::string::npos) << names;
  EXPECT_NE(names.find("sub/keep.dat"), std::string::npos);
  EXPECT_EQ(CheckWithReaders("prune.zip"), "");
}

TEST_F(ZipLibExtract, DamagedDataIsReportedAndTheOtherEntriesStillComeOut) {
  WriteFile("good.txt", "good");
  WriteFile("bad.txt", std::string(1000, 'B'));
  // -0 stores without compression, so the 1000 B bytes appear literally in the archive and one of
  // them can be changed.
  ASSERT_EQ(Shell("zip -q -0 dmg.zip bad.txt good.txt"), 0);
  std::string bytes = ReadFile("dmg.zip");
  size_t at = bytes.find(std::string(1000, 'B'));
  ASSERT_NE(at, std::string::npos);
  // Changing the middle byte breaks that entry's check while the archive structure stays readable.
  bytes[at + 500] = 'X';
  WriteFile("dmg.zip", bytes);
  TZipLibrary zip;
  zip.ZipFileName = "dmg.zip";
  zip.ExtractDirectory = "d";
  EXPECT_EQ(zip.Extract(0), ziplib::zrBadData);
  // good.txt follows bad.txt in the archive yet is still extracted.
  EXPECT_EQ(ReadFile("d/good.txt"), "good");
  EXPECT_FALSE(std::filesystem::exists("d/bad.txt")) << "a damaged entry leaves no file";
}

TEST_F(ZipLibExtract, AbortWhileExtractingKeepsWhatIsDoneAndNoPartialFile) {
  WriteFile("one.txt", "1");
  // 3 MiB (3 << 20 bytes), so progress on two.txt is reported before it finishes.
  WriteFile("two.txt", std::string(3 << 20, '2'));
  ASSERT_EQ(Shell("zip -q ab.zip one.txt two.txt"), 0);
  TZipLibrary zip;
  zip.ZipFileName = "ab.zip";
  zip.ExtractDirectory = "x";
  zip.OnStatus = [&](const TZipLibFileStats& s) {
    // Aborts at the first progress report above zero for two.txt.
    if (s.FileName == "two.txt" && s.PercentDone > 0) zip.AbortRequested = true;
  };
  EXPECT_EQ(zip.Extract(0), ziplib::zrAborted);
  EXPECT_EQ(ReadFile("x/one.txt"), "1");
  EXPECT_FALSE(std::filesystem::exists("x/two.txt"));
  // Only one.txt may remain in x.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("x"), {}), 1) << "no temporary file left";
}

// Archives with names no honest archiver writes, made with libzip itself.
void MakeHostile(const std::string& path, const std::vector<std::pair<std::string, uint32_t>>& entries) {
  int err = 0;
  // ZIP_TRUNCATE discards any earlier archive at the path.
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const auto& [name, mode] : entries) {
    // Static, because libzip reads the buffer only when the archive is closed, and freep 0 leaves
    // it unfreed; 7 is the length of "outside" without its terminator.
    static const char kData[] = "outside";
    zip_source_t* src = zip_source_buffer(za, kData, 7, 0);
    // ZIP_FL_ENC_RAW stores the name bytes unchanged.
    zip_int64_t i = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW);
    ASSERT_GE(i, 0) << name;
    // A Unix mode goes in the upper 16 bits of the external attributes; 0120777 is the
    // symbolic-link type with all permissions.
    if (mode) zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, mode << 16);
  }
  ASSERT_EQ(zip_close(za), 0);
}

TEST_F(ZipLibExtract, HostileNamesStayInsideTheTarget) {
  std::filesystem::create_directories("target");
  std::filesystem::create_directories("elsewhere");
  // target/planted points out of the target, into elsewhere.
  std::filesystem::create_directory_symlink("../elsewhere", "target/planted");
  MakeHostile("evil.zip", {{"../up.txt", 0},
                           {"/abs.txt", 0},
                           {"C:\\drive.txt", 0},
                           {"a/../../b.txt", 0},
                           {"planted/through.txt", 0},
                           {"link", 0120777},
                           {"link/after.txt", 0}});
  TZipLibrary zip;
  zip.ZipFileName = "evil.zip";
  zip.ExtractDirectory = "target";
  zip.UsePaths = true;
  // Some entries are refused, so the result is zrFileIO even though the rest come out.
  EXPECT_EQ(zip.Extract(0), ziplib::zrFileIO) << "the entries refused are reported";
  // Nothing reached elsewhere through the planted link.
  EXPECT_TRUE(std::filesystem::is_empty("elsewhere"));
  EXPECT_FALSE(std::filesystem::exists("up.txt"));
  // Drive, leading separators and ".." parts go ("a/../../b.txt" keeps "a/b.txt"); the
  // entry through the planted link and the one below the link entry are refused.
  const std::map<std::string, std::string> want = {{"up.txt", "outside"}, {"abs.txt", "outside"},
                                                   {"drive.txt", "outside"}, {"a/b.txt", "outside"},
                                                   {"link", "outside"}};
  std::map<std::string, std::string> got;
  for (auto& e : std::filesystem::recursive_directory_iterator("target")) {
    // Skips the planted link, so only files really inside target are compared.
    if (e.is_symlink()) continue;
    if (e.is_regular_file()) got[std::filesystem::relative(e.path(), "target").string()] = ReadFile(e.path().string());
  }
  EXPECT_EQ(got, want);
  EXPECT_FALSE(std::filesystem::is_symlink("target/link")) << "a link entry comes out as a plain file";
}

}  // namespace
