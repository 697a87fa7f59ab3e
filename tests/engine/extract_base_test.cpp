/*
 * Tests the shared extraction base: how entry names become output paths confined below a target
 * folder, how EntrySink stages and commits output, and the guard against nested runs. Probe
 * exposes TUnBase's protected folder state so each test can set the archive name and inspect
 * ExtractDir. The sink tests show that a file opened through an OutputFolder replaces an existing
 * file only on Commit, and that every sink kind computes the same checks over split writes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/core/components.h"
#include "engine/core/entry_sink.h"
#include "engine/core/safe_path.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"

namespace engine_tests::extract_base {

using namespace engine;
namespace fs = std::filesystem;

namespace {
// Widens ExtractDir to public and assigns ArchiveFile directly, so tests can check the folder
// adopted from an archive's location.
struct Probe : TUnBase {
  using TUnBase::ExtractDir;
  void SetArchiveNameForTest(const std::string& n) { ArchiveFile = n; }
};

std::string ReadAll(const fs::path& p) { return test_support::ReadText(p); }
}  // namespace

// Drive letters and backslashes are dropped, absolute names are kept inside the target, and ".."
// segments are removed rather than resolved, so "a/../../x" ends up as "/out/a/x".
TEST(BuildOutputName, TargetsAndConfinement) {
  struct Case {
    const char* dir;
    bool stored;
    const char* name;
    const char* out;
  } cases[] = {
      {"/out", true, "DOCS/A.TXT", "/out/DOCS/A.TXT"},
      {"/out", false, "DOCS/A.TXT", "/out/A.TXT"},
      {"/out", true, "C:\\DOCS\\A.TXT", "/out/DOCS/A.TXT"},
      {"/out/", true, "/out/B.TXT", "/out/B.TXT"},
      {"/out", true, "../x", "/out/x"},
      {"/out", true, "..\\..\\x", "/out/x"},
      {"/out", true, "/etc/x", "/out/etc/x"},
      {"/out", true, "C:\\x", "/out/x"},
      {"/out", true, "a/../../x", "/out/a/x"},
  };
  for (const auto& c : cases) {
    // A fresh Probe for each case, so no folder adopted by an earlier case leaks into the next.
    Probe p;
    p.SetExtractDir(c.dir);
    p.UseStoredDirs = c.stored;
    EXPECT_TRUE(p.BuildOutputName(c.name));
    EXPECT_EQ(p.OutputPath, c.out) << c.name;
  }
  Probe p;
  p.SetExtractDir("/out");
  // Nothing is left once ".." is removed, so the call fails and clears OutputPath.
  EXPECT_FALSE(p.BuildOutputName("../.."));
  EXPECT_EQ(p.OutputPath, "");
}

// With no target, the first stored folder (after ".." is removed) is adopted as ExtractDir beside
// the archive, and later entries land below it.
TEST(BuildOutputName, AdoptedFolderStaysBesideArchive) {
  Probe p;
  p.SetArchiveNameForTest("/data/arc/a.zip");
  p.UseStoredDirs = true;
  ASSERT_TRUE(p.BuildOutputName("../../etc/passwd"));
  EXPECT_EQ(p.ExtractDir, "/data/arc/etc/");
  EXPECT_EQ(p.OutputPath, "/data/arc/etc/passwd");
  ASSERT_TRUE(p.BuildOutputName("sub/f.txt"));
  EXPECT_EQ(p.OutputPath, "/data/arc/etc/sub/f.txt");
}

// One component builds every entry's name in turn: a relative target resolved against the
// current folder, a shorter name after a longer one, a folder entry, a plain name beside the
// archive when no target is set.
TEST(BuildOutputName, RelativeTargetsAndOneNameAfterAnother) {
  // A relative target is resolved against the process's current folder.
  const std::string cwd = fs::current_path().string();
  Probe p;
  p.SetExtractDir("rel/out");
  p.UseStoredDirs = true;
  ASSERT_TRUE(p.BuildOutputName("a/bb/long-name.txt"));
  EXPECT_EQ(p.OutputPath, cwd + "/rel/out/a/bb/long-name.txt");
  ASSERT_TRUE(p.BuildOutputName("x"));
  EXPECT_EQ(p.OutputPath, cwd + "/rel/out/x");
  ASSERT_TRUE(p.BuildOutputName("dir/sub/"));
  EXPECT_EQ(p.OutputPath, cwd + "/rel/out/dir/sub");
  // "./" reduces to an empty name, so it is refused like "../..".
  EXPECT_FALSE(p.BuildOutputName("./"));
  EXPECT_EQ(p.OutputPath, "");

  Probe beside;
  beside.SetArchiveNameForTest("/data/arc/a.zip");
  ASSERT_TRUE(beside.BuildOutputName("f.txt"));
  EXPECT_EQ(beside.OutputPath, "/data/arc/f.txt");
  // A plain name with no target goes beside the archive without adopting a folder.
  EXPECT_EQ(beside.ExtractDir, "");
}

TEST(EntrySink, ExistingFileSurvivesUntilCommit) {
  test_support::TempFolder tmp("sink");
  const fs::path dir = tmp.path();
  fs::path target = dir / "keep.txt";
  std::ofstream(target) << "original";
  OutputFolder folder;
  ASSERT_TRUE(folder.Open(dir.string() + "/", "", false));
  {
    EntrySink out;
    ASSERT_TRUE(out.OpenFile(folder, "keep.txt"));
    // With a limit of 4, a 5-byte write writes 4 bytes and then throws.
    out.SetLimit(4);
    const uint8_t data[] = {'n', 'e', 'w', '!', '?'};
    EXPECT_THROW(out.Write(data, 5), E_RAISE);
    EXPECT_EQ(out.BytesWritten(), 4u);
    // Dropped without Commit: the old file is untouched and no temporary is left.
  }
  EXPECT_EQ(ReadAll(target), "original");
  // Only the original file remains, so no temporary was left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  OutputFolder sub;
  ASSERT_TRUE(sub.Open(dir.string() + "/", "sub", true));
  {
    EntrySink out;
    ASSERT_TRUE(out.OpenFile(sub, "keep.txt"));
    out.SetCheck(CrcKind::Crc32);
    const uint8_t data[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    out.Write(data, 9);
    // 0xCBF43926 is the standard CRC-32 check value of "123456789".
    EXPECT_EQ(out.Crc(), 0xCBF43926u);
    // Mode 0640 maps to owner read/write plus group read, and the given time becomes st_mtime.
    ASSERT_EQ(out.Commit(int64_t{1700000000}, 0640), 0);
  }
  EXPECT_EQ(ReadAll(dir / "sub" / "keep.txt"), "123456789");
  EXPECT_EQ(fs::status(dir / "sub" / "keep.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "sub" / "keep.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1700000000);
}

// The three kinds keep the same checks; the register kinds differ only in the final inversion.
TEST(EntrySink, ChecksAreTheCallersChoice) {
  const uint8_t data[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  struct Case {
    CrcKind kind;
    uint32_t crc;
  } cases[] = {{CrcKind::Crc32, 0xCBF43926u}, {CrcKind::Crc32Register, ~0xCBF43926u},
               {CrcKind::Crc16, 0xBB3Du},     {CrcKind::None, 0}};
  for (const auto& c : cases) {
    EntrySink discard, memory;
    discard.SetCheck(c.kind);
    memory.SetCheck(c.kind);
    discard.OpenDiscard();
    memory.OpenMemory();
    // Splitting the data 4+5 must give the same CRC as one 9-byte write, so the check carries
    // across calls.
    discard.Write(data, 4);
    discard.Write(data + 4, 5);
    memory.Write(data, 9);
    EXPECT_EQ(discard.Crc(), c.crc);
    EXPECT_EQ(memory.Crc(), c.crc);
    EXPECT_EQ(memory.Bytes(), std::vector<uint8_t>(data, data + 9));
  }
  bool cancel = false;
  EntrySink s;
  s.OpenDiscard();
  s.SetCancelFlag(&cancel);
  s.Write(data, 1);
  // The flag is read on the next Write, which throws UserAborted.
  cancel = true;
  try {
    s.Write(data, 1);
    FAIL() << "a cancelled run still writes";
  } catch (const E_RAISE& e) {
    EXPECT_EQ(e.Code, msg::UserAborted);
  }
}

TEST(EngineRunGuard, RefusesNestedRun) {
  EngineRunGuard outer;
  EXPECT_TRUE(EngineRunGuard::Busy());
  // A second guard while the outer one is alive throws EEngineBusy.
  EXPECT_THROW(EngineRunGuard inner, EEngineBusy);
}

}  // namespace engine_tests::extract_base
