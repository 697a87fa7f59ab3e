#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/codec/zip_crypt.h"
#include "engine/core/archive_input.h"
#include "engine/core/pending_file.h"
#include "engine/core/stored_name.h"
#include "engine/formats/zip/unzip.h"
#include "engine/formats/zip/zip_records.h"
#include "engine/messages.h"
#include "legacy_zip_writer.h"
#include "tests/builders/temp_folder.h"
#include "tests/engine/pe_test_builder.h"
#include "tests/engine/zip_test_support.h"

namespace engine_tests::zip_extract {

using namespace engine;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using namespace zip_test;

namespace {

class ZipExtract : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    rootFolder = std::make_unique<test_support::TempFolder>("zipx");
    root = rootFolder->path();
    src = root / "src";
    out = root / "out";
    fs::create_directories(src / "docs");
    fs::create_directories(out);
    Write("hello.txt", "Hello, Parcelon.\n");
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i * 7919 % 10007) + "\n";
    Write("big.txt", big);
    Write("docs/notes.txt", "Notes in a subfolder.\n");
    Sh(src, "touch -d '2021-06-15 10:20:30' hello.txt big.txt docs/notes.txt docs");
  }
  std::unique_ptr<test_support::TempFolder> rootFolder;

  void Write(const std::string& rel, const std::string& text) {
    std::ofstream(src / rel, std::ios::binary) << text;
  }

  // Extracts (or tests) `archive` into out/ with stored folders; returns what was reported.
  Recorder Run(const fs::path& archive, Recorder rec = {}, bool testOnly = false,
               const std::vector<std::string>& passwords = {}) {
    TUnZIP z;
    rec.Attach(z);
    z.SetArchiveFile(archive.string());
    z.SetExtractDir(out.string());
    z.UseStoredDirs = true;
    z.TestOnly = testOnly;
    z.Passwords = passwords;
    z.ExtractEntries();
    return rec;
  }

  fs::path root, src, out;
};

TEST_F(ZipExtract, StoredEntriesWithTimesAndModes) {
  Sh(src, "chmod 640 docs/notes.txt && chmod 755 hello.txt && zip -q -r -0 ../a.zip hello.txt big.txt docs");
  Recorder r = Run(root / "a.zip");
  EXPECT_TRUE(r.errors.empty());
  ASSERT_EQ(r.ends.size(), 3u);
  for (auto& e : r.ends) EXPECT_TRUE(e.second) << e.first;
  for (const char* name : {"hello.txt", "big.txt", "docs/notes.txt"}) {
    EXPECT_EQ(ReadBytes(out / name), ReadBytes(src / name)) << name;
    struct stat a, b;
    ASSERT_EQ(stat((out / name).c_str(), &a), 0);
    ASSERT_EQ(stat((src / name).c_str(), &b), 0);
    EXPECT_EQ(a.st_mtime, b.st_mtime) << name;
    EXPECT_EQ(a.st_mode & 07777, b.st_mode & 07777) << name;
  }
}

// Shrunk, reduced and imploded entries from the test encoders, decoded end to end.
TEST_F(ZipExtract, LegacyMethodsEndToEnd) {
  std::vector<uint8_t> noise(70000);
  uint32_t s = 1;
  for (auto& b : noise) b = static_cast<uint8_t>((s = s * 1103515245 + 12345) >> 16);
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"hello.txt", ReadBytes(src / "hello.txt")}, {"big.txt", ReadBytes(src / "big.txt")}, {"noise.bin", noise}};
  std::vector<testenc::ZipEntrySpec> entries;
  for (const char* method : {"shrink", "shrink-c300", "reduce1", "reduce2", "reduce3", "reduce4", "implode4k",
                             "implode8k", "implode4k-lit", "implode8k-lit"})
    for (const auto& [name, data] : files) {
      testenc::ZipEntrySpec e;
      e.name = std::string(method) + "/" + name;
      e.plain = data;
      ASSERT_TRUE(testenc::PackWithMethod(method, e)) << method;
      entries.push_back(std::move(e));
    }
  WriteBytes(root / "legacy.zip", testenc::BuildZip(entries));
  Recorder r = Run(root / "legacy.zip");
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.ends.size(), entries.size());
  for (const auto& e : entries) EXPECT_EQ(ReadBytes(out / e.name), e.plain) << e.name;
}

// A self-extractor's program names its archive's offset in string resource 2: the archive's
// offsets count from there. The same archive with offsets fixed to count from the file's start
// is read too.
TEST_F(ZipExtract, SelfExtractorOffsets) {
  Sh(src, "zip -q -0 ../a.zip hello.txt big.txt");
  const Bytes zip = ReadBytes(root / "a.zip");
  Bytes program = testpe::BuildPe({{1, "100"}, {2, "20000"}});
  program.resize(20000, 0);
  Bytes relative = program;
  relative.insert(relative.end(), zip.begin(), zip.end());
  Bytes absolute = relative;
  Layout l = Parse(zip);
  for (size_t c : l.central) Put32(absolute, 20000 + c + 42, Read32(zip, c + 42) + 20000);
  Put32(absolute, 20000 + l.end + 16, Read32(zip, l.end + 16) + 20000);
  for (const Bytes* file : {&relative, &absolute}) {
    fs::remove_all(out);
    WriteBytes(root / "sfx.exe", *file);
    TUnZIP z;
    Recorder r;
    r.Attach(z);
    z.SetArchiveFile((root / "sfx.exe").string());
    EXPECT_EQ(z.ArcType, TArcType::ZipExe);
    EXPECT_EQ(z.SfxArchiveOffset, 20000);
    z.SetExtractDir(out.string());
    z.ExtractEntries();
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(ReadBytes(out / "big.txt"), ReadBytes(src / "big.txt"));
  }
}

// The older record layout marks local headers with 0x50000000.
TEST_F(ZipExtract, Zip250LocalHeaders) {
  Sh(src, "zip -q -0 ../a.zip hello.txt big.txt");
  Bytes z = ReadBytes(root / "a.zip");
  for (size_t at : Parse(z).local) Put32(z, at, kZip250LocalSignature);
  WriteBytes(root / "a.zip", z);
  Recorder r = Run(root / "a.zip");
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(ReadBytes(out / "big.txt"), ReadBytes(src / "big.txt"));
}

// A symbolic link stored by zip -y comes out as a plain file holding the link's target, so an
// archive can never plant a link that later entries would write through.
TEST_F(ZipExtract, SymlinkBecomesPlainFile) {
  Sh(src, "ln -s ../../outside link && zip -q -y -0 ../a.zip link hello.txt");
  Recorder r = Run(root / "a.zip");
  EXPECT_TRUE(r.errors.empty());
  EXPECT_FALSE(fs::is_symlink(out / "link"));
  EXPECT_EQ(ReadText(out / "link"), "../../outside");
  EXPECT_EQ(ReadBytes(out / "hello.txt"), ReadBytes(src / "hello.txt"));
}

TEST_F(ZipExtract, DosReadOnlyBitAndCurrentDate) {
  Sh(src, "zip -q -0 ../a.zip hello.txt big.txt");
  Bytes z = ReadBytes(root / "a.zip");
  Layout l = Parse(z);
  // As a DOS archiver writes them: host 0, first entry read-only, the second plain.
  for (size_t c : l.central) Put16(z, c + 4, 20);
  Put32(z, l.central[0] + 38, kDosReadOnly);
  Put32(z, l.central[1] + 38, 0x20);
  WriteBytes(root / "a.zip", z);

  mode_t mask = ::umask(022);
  TUnZIP unzip;
  Recorder r;
  r.Attach(unzip);
  unzip.SetArchiveFile((root / "a.zip").string());
  unzip.SetExtractDir(out.string());
  unzip.SetSetDateTo(TSetDate::CurDate);
  time_t before = std::time(nullptr);
  unzip.ExtractEntries();
  ::umask(mask);
  EXPECT_TRUE(r.errors.empty());
  struct stat ro, rw;
  ASSERT_EQ(stat((out / "hello.txt").c_str(), &ro), 0);
  ASSERT_EQ(stat((out / "big.txt").c_str(), &rw), 0);
  EXPECT_EQ(ro.st_mode & 0777, 0444u);
  EXPECT_EQ(rw.st_mode & 0777, 0644u);
  EXPECT_GE(ro.st_mtime, before - 1);
}

TEST_F(ZipExtract, PasswordListIsTriedInFullAndPromptsComeLast) {
  Sh(src, "zip -q -0 -P secret ../p.zip hello.txt big.txt");
  // More than 256 wrong entries before the right one: every one is tried.
  std::vector<std::string> list = RefusedPasswords(ReadBytes(root / "p.zip"), 300);
  list.push_back("secret");
  Recorder r = Run(root / "p.zip", {}, false, list);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(ReadBytes(out / "big.txt"), ReadBytes(src / "big.txt"));

  // Prompted: one wrong answer (26517), then the right one, which the second entry reuses.
  fs::remove_all(out);
  TUnZIP z;
  Recorder p;
  std::vector<std::string> wrong = RefusedPasswords(ReadBytes(root / "p.zip"), 2);
  p.answers = {wrong[0], "secret"};
  p.Attach(z);
  z.SetArchiveFile((root / "p.zip").string());
  z.SetExtractDir(out.string());
  z.Passwords = {wrong[1]};
  z.ExtractEntries();
  EXPECT_EQ(p.Codes(), std::vector<int>{msg::InvalidPassword});
  EXPECT_EQ(p.prompts.size(), 2u);
  ASSERT_EQ(z.Passwords.size(), 2u);
  EXPECT_EQ(z.Passwords[0], "secret");
  EXPECT_EQ(ReadBytes(out / "hello.txt"), ReadBytes(src / "hello.txt"));
  EXPECT_EQ(ReadBytes(out / "big.txt"), ReadBytes(src / "big.txt"));
}

TEST_F(ZipExtract, WrongPasswordsEndTheWalk) {
  Sh(src, "zip -q -0 -P secret ../p.zip hello.txt big.txt");
  std::vector<std::string> w = RefusedPasswords(ReadBytes(root / "p.zip"), 4);
  struct Case {
    std::vector<std::string> answers;
    std::vector<int> codes;
  } cases[] = {
      // No handler: 25172, nothing decoded at all.
      {{}, {msg::NoOnPassword, msg::NothingToDo}},
      // Three refused prompts, then "Password failed".
      {{w[1], w[2], w[3]}, {msg::InvalidPassword, msg::InvalidPassword, msg::InvalidPassword, msg::PasswordFailed,
                         msg::NothingToDo}},
      // The user gives up at once.
      {{""}, {msg::PasswordFailed, msg::NothingToDo}},
  };
  for (const auto& c : cases) {
    Recorder rec;
    rec.answers = c.answers;
    Recorder r = Run(root / "p.zip", rec, false, {w[0]});
    EXPECT_EQ(r.Codes(), c.codes);
    EXPECT_TRUE(r.ends.empty());
    EXPECT_FALSE(fs::exists(out / "hello.txt"));
  }
}

TEST_F(ZipExtract, UnsupportedMethodLeavesExistingFileAlone) {
  Sh(src, "zip -q -0 ../a.zip hello.txt big.txt");
  Bytes z = ReadBytes(root / "a.zip");
  Layout l = Parse(z);
  for (uint16_t method : {7, 9, 12, 14, 98, 99}) {
    Put16(z, l.central[0] + 10, method);
    Put16(z, l.local[0] + 8, method);
    WriteBytes(root / "a.zip", z);
    std::ofstream(out / "hello.txt") << "keep me";
    Recorder r = Run(root / "a.zip");
    ASSERT_EQ(r.errors.size(), 1u) << method;
    EXPECT_EQ(r.errors[0].second, msg::UnsupportedMethod);
    EXPECT_EQ(r.errors[0].first, (out / "hello.txt").string());
    EXPECT_EQ(ReadText(out / "hello.txt"), "keep me");
    // The next entry is not disturbed.
    EXPECT_EQ(ReadBytes(out / "big.txt"), ReadBytes(src / "big.txt"));
  }
}

TEST_F(ZipExtract, DamagedEntriesFailWithoutTouchingFiles) {
  Sh(src, "zip -q -0 ../a.zip hello.txt big.txt");
  const Bytes good = ReadBytes(root / "a.zip");
  Layout l = Parse(good);
  struct Case {
    const char* what;
    void (*patch)(Bytes&, const Layout&);
    int code;
  } cases[] = {
      {"CRC",
       [](Bytes& z, const Layout& l) {
         Put32(z, l.central[1] + 16, 0x12345678);
         Put32(z, l.local[1] + 14, 0x12345678);
       },
       msg::CrcFailed},
      {"data byte", [](Bytes& z, const Layout& l) { z[l.local[1] + 30 + 7 + 100] ^= 1; }, msg::CrcFailed},
      // Declared smaller than the data: output stops at the declared size (zip bomb guard).
      {"declared size",
       [](Bytes& z, const Layout& l) {
         Put32(z, l.central[1] + 24, 1000);
         Put32(z, l.local[1] + 22, 1000);
       },
       msg::BadBlock},
      {"local signature", [](Bytes& z, const Layout& l) { Put32(z, l.local[1], 0x04034B51); },
       msg::InconsistentLocalHeader},
  };
  for (const auto& c : cases) {
    Bytes z = good;
    c.patch(z, l);
    WriteBytes(root / "a.zip", z);
    std::ofstream(out / "big.txt") << "old";
    Recorder r = Run(root / "a.zip");
    EXPECT_EQ(r.Codes(), std::vector<int>{c.code}) << c.what;
    EXPECT_EQ(ReadText(out / "big.txt"), "old") << c.what;
    EXPECT_EQ(ReadBytes(out / "hello.txt"), ReadBytes(src / "hello.txt")) << c.what;
    // Test mode decodes the same way and writes nothing.
    fs::remove_all(out);
    fs::create_directories(out);
    Recorder t = Run(root / "a.zip", {}, true);
    EXPECT_EQ(t.Codes(), std::vector<int>{c.code}) << c.what;
    EXPECT_TRUE(fs::is_empty(out));
  }
}

// A damaged deflate stream fails its entry (the decoder's error or the CRC check) and leaves
// the existing file alone; the other entries come out.
TEST_F(ZipExtract, DamagedDeflateStream) {
  Sh(src, "zip -q -9 ../a.zip hello.txt big.txt");
  Bytes z = ReadBytes(root / "a.zip");
  Layout l = Parse(z);
  size_t data = l.local[1] + kZipLocalHeaderSize + Get16(z.data() + l.local[1] + 26) + Get16(z.data() + l.local[1] + 28);
  for (size_t k = 0; k < 16; ++k) z[data + 200 + k] ^= 0x5A;
  WriteBytes(root / "a.zip", z);
  std::ofstream(out / "big.txt") << "old";
  Recorder r = Run(root / "a.zip");
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].first, (out / "big.txt").string());
  EXPECT_TRUE(r.errors[0].second == msg::BadBlock || r.errors[0].second == msg::IncompleteCodeSet ||
              r.errors[0].second == msg::BadLengths || r.errors[0].second == msg::CrcFailed)
      << r.errors[0].second;
  EXPECT_EQ(ReadText(out / "big.txt"), "old");
  EXPECT_EQ(ReadBytes(out / "hello.txt"), ReadBytes(src / "hello.txt"));
}

TEST_F(ZipExtract, OverlappingEntriesAreRefused) {
  Sh(src, "zip -q -0 ../a.zip hello.txt big.txt");
  Bytes z = ReadBytes(root / "a.zip");
  Layout l = Parse(z);
  // The second central record points at the first entry's local header: two entries share
  // one set of bytes, the shape of overlapping zip bombs.
  Put32(z, l.central[1] + 42, static_cast<uint32_t>(l.local[0]));
  WriteBytes(root / "a.zip", z);
  Recorder r = Run(root / "a.zip");
  EXPECT_EQ(r.Codes(), (std::vector<int>{msg::OverlappingEntries, msg::OverlappingEntries, msg::NothingToDo}));
  EXPECT_TRUE(fs::is_empty(out));
}

// Where each entry's data ends is told by the next local header in file order, whatever order
// the directory lists the entries in: a directory listed back to front still extracts, and
// entries sharing bytes are still refused.
TEST_F(ZipExtract, DirectoryInAnotherOrderThanTheData) {
  Sh(src, "zip -q -0 ../a.zip hello.txt big.txt docs/notes.txt");
  const Bytes z = ReadBytes(root / "a.zip");
  const Layout l = Parse(z);
  ASSERT_EQ(l.central.size(), 3u);
  auto reversed = [&](const Bytes& from) { return ReverseDirectory(from, l); };
  WriteBytes(root / "reversed.zip", reversed(z));
  Recorder r = Run(root / "reversed.zip");
  EXPECT_TRUE(r.errors.empty());
  ASSERT_EQ(r.ends.size(), 3u);
  EXPECT_EQ(r.ends[0].first, (out / "docs/notes.txt").string());
  for (const char* name : {"hello.txt", "big.txt", "docs/notes.txt"})
    EXPECT_EQ(ReadBytes(out / name), ReadBytes(src / name)) << name;

  fs::remove_all(out);
  fs::create_directories(out);
  Bytes shared = z;
  Put32(shared, l.central[2] + 42, static_cast<uint32_t>(l.local[1]));  // notes.txt points at big.txt
  WriteBytes(root / "shared.zip", reversed(shared));
  Recorder s = Run(root / "shared.zip");
  EXPECT_EQ(s.Codes(), (std::vector<int>{msg::OverlappingEntries, msg::OverlappingEntries}));
  EXPECT_EQ(ReadBytes(out / "hello.txt"), ReadBytes(src / "hello.txt"));
  EXPECT_FALSE(fs::exists(out / "big.txt"));
}

// An entry whose data holds the next local header in the file is refused, whether the
// directory lists the entries in the order of their data (each is measured against the next
// record) or in another order (against all headers, sorted).
TEST_F(ZipExtract, DataHoldingTheNextLocalHeaderIsRefused) {
  Sh(src, "zip -q -0 ../a.zip hello.txt big.txt docs/notes.txt");
  const Bytes good = ReadBytes(root / "a.zip");
  const Layout l = Parse(good);
  ASSERT_EQ(l.central.size(), 3u);
  const size_t bigData =
      l.local[1] + kZipLocalHeaderSize + Get16(good.data() + l.local[1] + 26) + Get16(good.data() + l.local[1] + 28);
  struct Case {
    const char* what;
    size_t field;     // a 32-bit field of big.txt's or notes.txt's central record
    uint32_t value;
    bool reversed;
    std::vector<int> codes;  // notes.txt then lands on bytes that are no local header
  } cases[] = {
      {"size reaching the next header", l.central[1] + 20, static_cast<uint32_t>(l.local[2] - bigData + 1), false,
       {msg::OverlappingEntries}},
      {"next header inside the data", l.central[2] + 42, static_cast<uint32_t>(bigData + 100), false,
       {msg::OverlappingEntries, msg::InconsistentLocalHeader}},
      {"next header inside the local header", l.central[2] + 42, static_cast<uint32_t>(l.local[1] + 10), false,
       {msg::OverlappingEntries, msg::InconsistentLocalHeader}},
      {"size reaching the next header, reversed", l.central[1] + 20, static_cast<uint32_t>(l.local[2] - bigData + 1),
       true, {msg::OverlappingEntries}},
      {"next header inside the data, reversed", l.central[2] + 42, static_cast<uint32_t>(bigData + 100), true,
       {msg::InconsistentLocalHeader, msg::OverlappingEntries}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes z = good;
    Put32(z, c.field, c.value);
    WriteBytes(root / "o.zip", c.reversed ? ReverseDirectory(z, l) : z);
    fs::remove_all(out);
    fs::create_directories(out);
    Recorder r = Run(root / "o.zip");
    EXPECT_EQ(r.Codes(), c.codes);
    EXPECT_FALSE(fs::exists(out / "big.txt"));
    EXPECT_EQ(ReadBytes(out / "hello.txt"), ReadBytes(src / "hello.txt"));
  }
  // Unchanged, both orders extract everything.
  for (bool reversed : {false, true}) {
    WriteBytes(root / "o.zip", reversed ? ReverseDirectory(good, l) : good);
    fs::remove_all(out);
    fs::create_directories(out);
    Recorder r = Run(root / "o.zip");
    EXPECT_TRUE(r.errors.empty()) << reversed;
    EXPECT_EQ(ReadBytes(out / "big.txt"), ReadBytes(src / "big.txt")) << reversed;
  }
}

TEST_F(ZipExtract, ArchiveLevelRefusals) {
  // The end record hidden behind the longest comment is still found.
  std::string comment(65535, 'c');
  {
    std::ofstream(root / "comment.txt") << comment;
  }
  Sh(src, "zip -q -0 ../long.zip hello.txt && zip -q -z ../long.zip < ../comment.txt");
  Recorder ok = Run(root / "long.zip");
  EXPECT_TRUE(ok.errors.empty());
  EXPECT_EQ(ReadBytes(out / "hello.txt"), ReadBytes(src / "hello.txt"));

  // A comment ending in bytes that look like an end record of a split set naming no central
  // directory: the real end record before it is the one taken.
  std::string fake = "see PK\x05\x06";
  fake += std::string(12, '\x01') + std::string("\x10\x00\x00\x00", 4) + std::string(2, '\0');
  WriteBytes(root / "fake.txt", Bytes(fake.begin(), fake.end()));
  fs::remove(out / "hello.txt");
  Sh(src, "zip -q -0 ../fake.zip hello.txt && zip -q -z ../fake.zip < ../fake.txt");
  Recorder lookalike = Run(root / "fake.zip");
  EXPECT_TRUE(lookalike.errors.empty());
  EXPECT_EQ(ReadBytes(out / "hello.txt"), ReadBytes(src / "hello.txt"));

  // The last part of a split set: its end record names disk 1 (and only split sets whose last
  // part starts with a local header pass detection at all).
  Sh(src, "zip -q -0 ../split.zip hello.txt");
  Bytes split = ReadBytes(root / "split.zip");
  Put16(split, Parse(split).end + 4, 1);
  WriteBytes(root / "split.zip", split);
  std::ofstream(root / "junk.zip") << "PK\x03\x04 and nothing else of a zip file at all";
  struct Case {
    const char* file;
    int code;
  } cases[] = {
      {"split.zip", msg::SplitZipNotSupported},
      {"junk.zip", msg::UnknownFileType},
  };
  for (const auto& c : cases) {
    Recorder r = Run(root / c.file);
    EXPECT_EQ(r.Codes(), std::vector<int>{c.code}) << c.file;
  }
}

TEST_F(ZipExtract, FolderEntriesAndHostileNames) {
  Sh(src, "zip -q -r -0 ../a.zip docs hello.txt");
  Bytes z = ReadBytes(root / "a.zip");
  Layout l = Parse(z);
  // "hello.txt" becomes "../lo.txt" in both headers: it must stay inside the target.
  for (size_t at : {l.central[2] + kZipCentralHeaderSize, l.local[2] + kZipLocalHeaderSize})
    std::copy_n("../lo.txt", 9, z.begin() + static_cast<std::ptrdiff_t>(at));
  // Drop the folder bit of "docs/": the trailing separator still marks it as a folder.
  Put32(z, l.central[0] + 38, Read32(z, l.central[0] + 38) & ~kDosFolder);
  WriteBytes(root / "a.zip", z);
  Recorder r = Run(root / "a.zip");
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.ends.size(), 2u);
  EXPECT_EQ(ReadBytes(out / "lo.txt"), ReadBytes(src / "hello.txt"));
  EXPECT_EQ(ReadBytes(out / "docs/notes.txt"), ReadBytes(src / "docs/notes.txt"));
  EXPECT_FALSE(fs::exists(root / "lo.txt"));
}

TEST_F(ZipExtract, RefusedEntriesAreSkippedSilently) {
  Sh(src, "zip -q -0 ../a.zip hello.txt big.txt");
  std::ofstream(out / "hello.txt") << "mine";
  TUnZIP z;
  Recorder r;
  r.Attach(z);
  std::vector<int> begun;
  z.OnFileExists = [](TAwkMain*, const std::string&, bool& accept) { accept = false; };
  z.OnBegin = [&](TAwkMain*, const std::string&, int rec, bool&) { begun.push_back(rec); };
  z.SetArchiveFile((root / "a.zip").string());
  z.SetExtractDir(out.string());
  z.ExtractEntries();
  EXPECT_TRUE(r.errors.empty());
  ASSERT_EQ(r.ends.size(), 1u);
  EXPECT_EQ(r.ends[0].first, (out / "big.txt").string());
  EXPECT_EQ(begun, std::vector<int>{2});
  EXPECT_EQ(ReadText(out / "hello.txt"), "mine");
  EXPECT_EQ(z.ExtractedCount, 2);
}

// An owner's Wanted passes entries over before their local headers are read: a damaged header
// of an unwanted entry says nothing, no event fires for it, and the wanted one comes out.
TEST_F(ZipExtract, UnwantedEntriesArePassedOverUnread) {
  Sh(src, "zip -q -r -0 ../a.zip hello.txt big.txt docs");
  Bytes z = ReadBytes(root / "a.zip");
  const Layout l = Parse(z);
  ASSERT_EQ(l.local.size(), 4u);  // hello.txt, big.txt, docs/, docs/notes.txt
  Put32(z, l.local[1], 0x12345678);  // big.txt's local header (the first one names the type)
  WriteBytes(root / "a.zip", z);
  TUnZIP reader;
  Recorder r;
  r.Attach(reader);
  std::vector<std::string> asked;
  std::vector<int> begun;
  reader.Wanted = [&](const std::string& stored) {
    asked.push_back(stored);
    return stored == "docs/notes.txt";
  };
  reader.OnBegin = [&](TAwkMain*, const std::string&, int rec, bool&) { begun.push_back(rec); };
  reader.SetArchiveFile((root / "a.zip").string());
  reader.SetExtractDir(out.string());
  reader.ExtractEntries();
  EXPECT_TRUE(r.errors.empty()) << r.errors.size();
  EXPECT_EQ(asked, (std::vector<std::string>{"hello.txt", "big.txt", "docs/notes.txt"}));
  EXPECT_EQ(begun, std::vector<int>{1});
  ASSERT_EQ(r.ends.size(), 1u);
  EXPECT_EQ(ReadText(out / "notes.txt"), "Notes in a subfolder.\n");
  EXPECT_FALSE(fs::exists(out / "hello.txt"));
  EXPECT_FALSE(fs::exists(out / "big.txt"));
}

// Every ZIP fixture made by Info-ZIP and 7-Zip extracts to the source files, with their times
// and modes.
TEST_F(ZipExtract, CancelAndProgress) {
  Sh(src, "zip -q -0 ../a.zip big.txt hello.txt");
  TUnZIP z;
  Recorder r;
  r.Attach(z);
  std::vector<int> percents;
  z.OnProgress = [&](TAwkMain*, const std::string&, uint8_t pct) { percents.push_back(pct); };
  z.OnEnd = [&](TAwkMain*, const std::string& fn, bool ok) {
    r.ends.emplace_back(fn, ok);
    z.Cancel = true;  // as the progress window's Abort does
  };
  z.SetArchiveFile((root / "a.zip").string());
  z.SetExtractDir(out.string());
  z.ExtractEntries();
  EXPECT_TRUE(r.errors.empty());
  ASSERT_EQ(r.ends.size(), 1u);
  EXPECT_FALSE(fs::exists(out / "hello.txt"));
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
}

// Many small entries, finished on helper threads, and large ones among them, finished at once:
// every warning and OnEnd comes in entry order under the right name, whether the entry failed
// at once (its folder is a file) or later (a folder has its name), and the files match the
// sources with their times.
TEST_F(ZipExtract, SmallEntriesReportedInEntryOrder) {
  std::vector<std::string> names;
  for (const char* folder : {"d1", "d2", "d3"}) {
    fs::create_directories(src / folder);
    for (int i = 0; i < 150; ++i) {
      names.push_back(std::string(folder) + "/f" + std::to_string(i));
      Write(names.back(), "entry " + names.back() + std::string(static_cast<size_t>(i * 3), '.'));
      // Large entries between the small ones; a folder takes the first one's name.
      if (std::string(folder) == "d1" && i == 70) names.push_back("big.txt");
      if (std::string(folder) == "d3" && i == 100) {
        names.push_back("d3/large");
        fs::copy_file(src / "big.txt", src / names.back());
      }
    }
  }
  std::ofstream list(root / "list");
  for (auto& n : names) list << n << "\n";
  list.close();
  Sh(src, "touch -d '2020-02-03 04:05:06' d1/* d3/* && zip -q -6 ../a.zip -@ < ../list");
  std::ofstream(out / "d2") << "a file where a folder goes";
  for (const char* taken : {"d1/f7", "big.txt", "d3/f40", "d3/f149"}) fs::create_directories(out / taken / "x");

  TUnZIP z;
  std::vector<std::string> events;
  z.OnError = [&](TAwkMain*, const std::string& fn, const std::string&, int code) {
    events.push_back("error " + std::to_string(code) + " " + fn);
  };
  z.OnEnd = [&](TAwkMain*, const std::string& fn, bool ok) { events.push_back(std::string(ok ? "ok " : "failed ") + fn); };
  z.SetArchiveFile((root / "a.zip").string());
  z.SetExtractDir(out.string());
  z.UseStoredDirs = true;
  z.ExtractEntries();

  std::vector<std::string> expected;
  for (auto& n : names) {
    const std::string path = (out / n).string();
    if (n.rfind("d2/", 0) == 0) {
      expected.push_back("error " + std::to_string(msg::OpenError) + " " + path);
    } else if (fs::is_directory(out / n)) {
      expected.push_back("error " + std::to_string(msg::WriteError) + " " + path);
      expected.push_back("failed " + path);
    } else {
      expected.push_back("ok " + path);
      EXPECT_EQ(ReadBytes(out / n), ReadBytes(src / n)) << n;
      struct stat a, b;
      ASSERT_EQ(stat((out / n).c_str(), &a), 0);
      ASSERT_EQ(stat((src / n).c_str(), &b), 0);
      EXPECT_EQ(a.st_mtime, b.st_mtime) << n;
    }
  }
  EXPECT_EQ(events, expected);
  for (auto& e : fs::recursive_directory_iterator(out))
    EXPECT_NE(e.path().filename().string().rfind(kSinkTempPrefix, 0), 0u) << e.path();
}

// Later entries see the earlier entries' files, though those may still be finishing on a
// helper: a second entry of one name is asked about as an existing file and replaces the first;
// an entry below a name that is a file fails to open its folder. The archives are made with
// other names, then renamed in both records.
TEST_F(ZipExtract, LaterEntriesSeeEarlierFiles) {
  struct Case {
    const char* first;
    const char* second;  // as zipped; `renamed` replaces its second character
    char renamed;
    std::vector<std::string> events;  // {name, what} pairs, flattened
    const char* firstHolds;
  } cases[] = {
      {"n1", "n2", '1', {"n1", "ok", "n1", "asked", "n1", "ok"}, "second"},
      {"a", "axb", '/', {"a", "ok", "a/b", "error 25134"}, "first"},
  };
  for (const Case& c : cases) {
    fs::remove_all(out);
    fs::create_directories(out);
    Write(c.first, "first");
    Write(c.second, "second");
    fs::remove(root / "a.zip");
    Sh(src, std::string("zip -q -0 ../a.zip ") + c.first + " " + c.second);
    Bytes z = ReadBytes(root / "a.zip");
    Layout l = Parse(z);
    z[l.central[1] + kZipCentralHeaderSize + 1] = static_cast<uint8_t>(c.renamed);
    z[l.local[1] + kZipLocalHeaderSize + 1] = static_cast<uint8_t>(c.renamed);
    WriteBytes(root / "a.zip", z);
    TUnZIP unzip;
    std::vector<std::string> events;
    auto add = [&](const std::string& fn, const std::string& what) {
      events.push_back(fs::path(fn).lexically_relative(out).string());
      events.push_back(what);
    };
    unzip.OnError = [&](TAwkMain*, const std::string& fn, const std::string&, int code) {
      add(fn, "error " + std::to_string(code));
    };
    unzip.OnEnd = [&](TAwkMain*, const std::string& fn, bool ok) { add(fn, ok ? "ok" : "failed"); };
    unzip.OnFileExists = [&](TAwkMain*, const std::string& fn, bool&) { add(fn, "asked"); };
    unzip.SetArchiveFile((root / "a.zip").string());
    unzip.SetExtractDir(out.string());
    unzip.UseStoredDirs = true;
    unzip.ExtractEntries();
    EXPECT_EQ(events, c.events) << c.second;
    EXPECT_EQ(ReadText(out / c.first), c.firstHolds) << c.second;
  }
}

TEST(StoredNameText, Utf8KeptElseCodePage437) {
  EXPECT_EQ(StoredNameText("plain.txt"), "plain.txt");
  EXPECT_EQ(StoredNameText("\xC3\xA9t\xC3\xA9.txt"), "\xC3\xA9t\xC3\xA9.txt");
  // Every high byte against the C library's own code page 437 converter.
  std::string all;
  for (int c = 0x80; c < 0x100; ++c) all += static_cast<char>(c);
  test_support::TempFolder dirFolder("cp437");
  fs::path dir = dirFolder.path();
  WriteBytes(dir / "in", Bytes(all.begin(), all.end()));
  ASSERT_EQ(std::system(("iconv -f CP437 -t UTF-8 '" + (dir / "in").string() + "' > '" + (dir / "out").string() + "'")
                            .c_str()),
            0);
  EXPECT_EQ(StoredNameText(all), ReadText(dir / "out"));
  fs::remove_all(dir);
}

}  // namespace

}  // namespace engine_tests::zip_extract
