// The archive writers when their sources or archives misbehave: a source that changes size
// while it is read, sources that are no plain files, entries whose data is shorter than their
// header says, and archives the user may not write.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/formats/lha/comp_lha.h"
#include "engine/formats/lha/lha_header_format.h"
#include "tests/engine/extract_run_support.h"

namespace engine_tests::writer_failures {

using namespace engine;
using namespace extract_support;

namespace {

std::string Str(const Bytes& b) { return {b.begin(), b.end()}; }

// Runs a command line with arcprobe in `dir`; its exit status and what it printed.
struct Probe {
  int status;
  std::string output;
};
// The log lies in the test's own folder (hidden, so no mask of a writer takes it).
Probe Command(const fs::path& dir, const std::string& command) {
  const fs::path log = dir / ".probe.log";
  std::error_code ec;
  fs::remove(log, ec);
  const std::string cmd = "cd " + Quote(dir.string()) + " && " + command + " </dev/null >" + Quote(log.string()) + " 2>&1";
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Str(ReadBytes(log))};
}
Probe Arcprobe(const fs::path& dir, const std::string& args) { return Command(dir, std::string(PARCELON_ARCPROBE) + " " + args); }

}  // namespace

// A source that shrinks or grows while the LHA writer reads it (or one whose size says nothing,
// as under /proc) was stored corrupt or cut, and the run succeeded. The file fails the run and
// the archive stays as it was; whole sources still go in.
TEST(WriterFailures, LhaSourceThatChangesWhileReadFailsTheRun) {
  test_support::TempFolder tmp("writer_failures");
  const fs::path src = tmp.path() / "src.txt";
  const fs::path archive = tmp.path() / "a.lzh";
  WriteBytes(tmp.path() / "first.txt", TextData(3000, 1));
  ASSERT_EQ(Arcprobe(tmp.path(), "lha-add a.lzh first.txt").status, 0);
  const Bytes before = ReadBytes(archive);

  struct Row {
    const char* what;
    std::function<void()> change;  // done once, after the first block was read
  };
  const std::vector<Row> rows = {
      {"shrinks", [&] { fs::resize_file(src, 10000); }},
      {"grows", [&] { fs::resize_file(src, 300000); }},
  };
  for (TCompLHAMethod method : {TCompLHAMethod::colh0, TCompLHAMethod::colh5}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (method == TCompLHAMethod::colh0 ? " lh0" : " lh5"));
      WriteBytes(src, TextData(200000, 2));
      TCompLHA lha;
      lha.ArchiveType = TCompLHAArchiveType::caLHA;
      lha.CompressionMethod = method;
      lha.ArchiveName = archive.string();
      lha.FilesToProcess = {src.string()};
      bool changed = false;
      lha.OnShowProgress = [&](int32_t&) {
        if (!changed) row.change();
        changed = true;
      };
      EXPECT_THROW(lha.CompressFiles(), std::exception);
      EXPECT_TRUE(changed);
      EXPECT_TRUE(ReadBytes(archive) == before) << "the archive changed";
    }
  }
  // A file under /proc says it is empty and is not.
  WriteBytes(src, TextData(5000, 3));
  const Probe proc = Arcprobe(tmp.path(), "lha-add a.lzh /proc/self/status");
  EXPECT_NE(proc.status, 0) << proc.output;
  EXPECT_TRUE(ReadBytes(archive) == before);
  const Probe whole = Arcprobe(tmp.path(), "lha-add a.lzh src.txt");
  EXPECT_EQ(whole.status, 0) << whole.output;
  EXPECT_EQ(Shell(tmp.path(), "lhasa t a.lzh"), 0);
  for (const auto& e : fs::directory_iterator(tmp.path()))
    EXPECT_NE(e.path().extension(), ".$$$") << "a rebuild file stayed behind";
}

// An entry whose data decodes to fewer bytes than its header says, with a CRC that fits those
// bytes, passed lha-verify while `test` and lhasa failed it. Verify compares the length too.
TEST(WriterFailures, LhaVerifyComparesDecodedLength) {
  test_support::TempFolder tmp("writer_failures");
  WriteBytes(tmp.path() / "a.txt", TextData(4000, 5));
  WriteBytes(tmp.path() / "b.txt", TextData(4000, 6));
  for (const char* method : {"-m0", "-m5"}) {
    SCOPED_TRACE(method);
    fs::remove(tmp.path() / "a.lzh");
    ASSERT_EQ(Arcprobe(tmp.path(), std::string("lha-add -l0 ") + method + " a.lzh a.txt b.txt").status, 0);
    EXPECT_EQ(Arcprobe(tmp.path(), "lha-verify a.lzh").status, 0);
    Bytes a = ReadBytes(tmp.path() / "a.lzh");
    // The first entry's original size grows by one; the header sum follows.
    const uint32_t original = Get32(a.data() + 11) + 1;
    for (int i = 0; i < 4; ++i) a[11 + i] = static_cast<uint8_t>(original >> (8 * i));
    uint8_t sum = 0;
    for (size_t i = 2; i < 2u + a[0]; ++i) sum = static_cast<uint8_t>(sum + a[i]);
    a[1] = sum;
    WriteBytes(tmp.path() / "a.lzh", a);
    EXPECT_NE(Shell(tmp.path(), "lhasa t a.lzh"), 0) << "lhasa takes the entry";
    const Probe verify = Arcprobe(tmp.path(), "lha-verify a.lzh");
    EXPECT_EQ(verify.status, 1) << verify.output;
    if (std::string(method) == "-m0") { EXPECT_NE(verify.output.find("Bad CRC"), std::string::npos) << verify.output; }
  }
}

// lha-add used to exit 0 saying nothing when a named source was missing, a pipe, a folder or a
// link loop. The writer still passes over such sources (refreshes rely on it); the driver names
// them and fails when nothing was added.
TEST(WriterFailures, LhaAddNamesSourcesItCouldNotAdd) {
  test_support::TempFolder tmp("writer_failures");
  WriteBytes(tmp.path() / "real.txt", TextData(100, 1));
  ASSERT_EQ(::mkfifo((tmp.path() / "pipe").c_str(), 0600), 0);
  fs::create_directory(tmp.path() / "folder");
  fs::create_symlink("loop", tmp.path() / "loop");
  for (const char* source : {"missing.txt", "pipe", "folder", "loop"}) {
    SCOPED_TRACE(source);
    const Probe alone = Arcprobe(tmp.path(), std::string("lha-add new.lzh ") + source);
    EXPECT_NE(alone.status, 0);
    EXPECT_NE(alone.output.find(std::string(source) + ": not added"), std::string::npos) << alone.output;
    const Probe mixed = Arcprobe(tmp.path(), std::string("lha-add mixed.lzh real.txt ") + source);
    EXPECT_EQ(mixed.status, 0) << mixed.output;
    EXPECT_NE(mixed.output.find(std::string(source) + ": not added"), std::string::npos) << mixed.output;
    EXPECT_EQ(Shell(tmp.path(), "lhasa t mixed.lzh"), 0);
    fs::remove(tmp.path() / "mixed.lzh");
  }
}

// As a user who may not write the archive (but may write its folder, so a rename would go
// through), bh-add exited 1 saying nothing while lha-add and zipprobe replaced the archive. No
// writer replaces such an archive, and each says so. Run as "nobody": the refusal is checked.
TEST(WriterFailures, ArchiveTheUserMayNotWriteIsNeverReplaced) {
  test_support::TempFolder tmp("writer_failures");
  const fs::path dir = tmp.path() / "shared";
  fs::create_directories(dir);
  fs::permissions(tmp.path(), fs::perms::all);
  fs::permissions(dir, fs::perms::all);
  WriteBytes(dir / "old.txt", TextData(1000, 1));
  WriteBytes(dir / "new.txt", TextData(1000, 2));
  const std::string zipprobe = fs::path(PARCELON_ARCPROBE).parent_path().string() + "/zipprobe/zipprobe";
  ASSERT_EQ(Arcprobe(dir, "lha-add a.lzh old.txt").status, 0);
  ASSERT_EQ(Arcprobe(dir, "bh-add a.bh old.txt").status, 0);
  ASSERT_EQ(Shell(dir, Quote(zipprobe) + " add a.zip old.txt"), 0);
  const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
  for (const char* archive : {"a.lzh", "a.bh", "a.zip"}) fs::permissions(dir / archive, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_EQ(Shell(dir, asNobody + "test -w ."), 0) << "nobody may write the folder";
  ASSERT_NE(Shell(dir, asNobody + "test -w a.lzh"), 0) << "nobody may write the archive";

  struct Row {
    const char* archive;
    std::string command;
    const char* says;
  };
  const std::vector<Row> rows = {
      {"a.lzh", std::string(PARCELON_ARCPROBE) + " lha-add a.lzh new.txt", "read-only"},
      {"a.lzh", std::string(PARCELON_ARCPROBE) + " lha-delete a.lzh OLD.TXT", "read-only"},
      {"a.bh", std::string(PARCELON_ARCPROBE) + " bh-add a.bh new.txt", "File is read-only"},
      {"a.bh", std::string(PARCELON_ARCPROBE) + " bh-delete a.bh old.txt", "File is read-only"},
      {"a.zip", Quote(zipprobe) + " add a.zip new.txt", "zip result 400"},
      {"a.zip", Quote(zipprobe) + " delete a.zip old.txt", "zip result 400"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const Bytes before = ReadBytes(dir / row.archive);
    const Probe run = Command(dir, asNobody + row.command);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find(row.says), std::string::npos) << run.output;
    EXPECT_TRUE(ReadBytes(dir / row.archive) == before) << "the archive was replaced";
  }
}

// Files whose names differ only in letter case are two files here: the BH writer stored one of
// them and passed over the other. Within one run both are stored.
TEST(WriterFailures, BhStoresNamesThatDifferOnlyInCase) {
  test_support::TempFolder tmp("writer_failures");
  WriteBytes(tmp.path() / "readme.txt", Bytes{'l', 'o', 'w'});
  WriteBytes(tmp.path() / "README.TXT", Bytes{'u', 'p'});
  WriteBytes(tmp.path() / "Readme.txt", Bytes{'m', 'i', 'x'});
  const Probe add = Arcprobe(tmp.path(), "bh-add a.bh '*.txt' '*.TXT'");
  EXPECT_EQ(add.status, 0) << add.output;
  const Probe out = Arcprobe(tmp.path(), "extract a.bh out");
  EXPECT_EQ(out.status, 0) << out.output;
  EXPECT_EQ(Str(ReadBytes(tmp.path() / "out" / "readme.txt")), "low");
  EXPECT_EQ(Str(ReadBytes(tmp.path() / "out" / "README.TXT")), "up");
  EXPECT_EQ(Str(ReadBytes(tmp.path() / "out" / "Readme.txt")), "mix");
  // Adding the same files again changes nothing: each is found as the entry it already is.
  const Bytes before = ReadBytes(tmp.path() / "a.bh");
  EXPECT_EQ(Arcprobe(tmp.path(), "bh-add a.bh '*.txt'").status, 0);
  EXPECT_TRUE(ReadBytes(tmp.path() / "a.bh") == before);
}

}  // namespace engine_tests::writer_failures
