#include <gtest/gtest.h>

#include "engine/formats/arj/unarj.h"
#include "engine/messages.h"
#include "tests/engine/extract_run_support.h"
#include "tests/engine/pe_test_builder.h"

namespace engine_tests::arj_extract {

using namespace engine;
using namespace extract_support;

namespace {

// Source tree for arj: text, noise, an empty file and files in folders.
struct ArjSources {
  test_support::TempFolder tmp{"arj_extract"};
  fs::path src = tmp.path() / "src";
  ArjSources() {
    WriteBytes(src / "text.txt", TextData(90000, 1));
    WriteBytes(src / "noise.bin", NoiseData(70000, 2));
    WriteBytes(src / "empty.txt", {});
    WriteBytes(src / "docs" / "notes.txt", TextData(3000, 3));
    WriteBytes(src / "sub" / "inner" / "leaf.txt", {'l', 'e', 'a', 'f'});
  }
  static constexpr const char* kFiles = "text.txt noise.bin empty.txt docs/notes.txt sub/inner/leaf.txt";
};

RunResult Extract(const fs::path& archive, const fs::path& out, const std::string& spec = "*.*",
                  std::function<void(TUnARJ&, Recorder&)> setup = {}) {
  return ExtractWith<TUnARJ>(archive, out, spec, setup);
}

// Extracts with arj itself into dir/name.
fs::path PeerExtract(const fs::path& dir, const std::string& archive, const std::string& name) {
  fs::create_directories(dir / name);
  EXPECT_EQ(Shell(dir / name, "arj x -y ../" + archive), 0) << archive;
  return dir / name;
}

}  // namespace

// Every method arj writes comes out as the source files and as arj extracts them.
TEST(ArjExtract, MethodsByteIdentical) {
  ArjSources s;
  for (int m : {0, 1, 2, 3, 4}) {
    std::string arc = "m" + std::to_string(m) + ".arj";
    ASSERT_EQ(Shell(s.src, "arj a -m" + std::to_string(m) + " -y ../" + arc + " " + ArjSources::kFiles), 0);
    fs::path out = s.tmp.path() / ("out" + std::to_string(m));
    RunResult r = Extract(s.tmp.path() / arc, out);
    EXPECT_TRUE(r.codes.empty()) << arc << ": " << CodeList(r);
    ExpectSameTree(s.src, out, arc);
    ExpectSameTree(PeerExtract(s.tmp.path(), arc, "peer" + std::to_string(m)), out, arc + " vs arj x");
  }
}

// A volume set whose base name has two dots and whose parts arj names ".a01" ...: every part
// is found, entries spanning volumes come out whole, with 25903 at each change of volume.
TEST(ArjExtract, VolumeSet) {
  ArjSources s;
  ASSERT_EQ(Shell(s.src, "arj a -m0 -v50K -y ../backup.2024.arj noise.bin docs/notes.txt"), 0);
  ASSERT_TRUE(fs::exists(s.tmp.path() / "backup.2024.a01"));
  fs::path out = s.tmp.path() / "out";
  RunResult r = Extract(s.tmp.path() / "backup.2024.arj", out);
  EXPECT_EQ(r.Count("error", msg::NextVolume), 1) << CodeList(r);
  EXPECT_EQ(r.Count("error", msg::NextVolume), static_cast<int>(r.codes.size())) << CodeList(r);
  EXPECT_EQ(ReadBytes(out / "noise.bin"), ReadBytes(s.src / "noise.bin"));
  EXPECT_EQ(ReadBytes(out / "docs" / "notes.txt"), ReadBytes(s.src / "docs" / "notes.txt"));
}

// arj keeps a CRC per part: damage in the first part fails the entry although the last part
// (whose CRC alone used to be compared) is intact. A missing part ends the run with 25132.
TEST(ArjExtract, VolumePartsEachChecked) {
  ArjSources s;
  ASSERT_EQ(Shell(s.src, "arj a -m0 -v50K -y ../set.arj noise.bin"), 0);
  Bytes first = ReadBytes(s.tmp.path() / "set.arj");
  first[first.size() / 2] ^= 0x55;  // inside the stored data of the first part
  WriteBytes(s.tmp.path() / "set.arj", first);
  RunResult r = Extract(s.tmp.path() / "set.arj", s.tmp.path() / "out");
  EXPECT_EQ(r.codes, (std::vector<int>{msg::NextVolume, msg::CrcFailed}));
  EXPECT_FALSE(fs::exists(s.tmp.path() / "out" / "noise.bin"));
  // Both come while the second volume (number 1) is read, and say so.
  std::vector<std::string> volumes;
  for (const Event& e : r.events)
    if (e.kind == "error") volumes.push_back(e.volume);
  EXPECT_EQ(volumes, (std::vector<std::string>{"1", "1"}));

  fs::remove(s.tmp.path() / "set.a01");
  r = Extract(s.tmp.path() / "set.arj", s.tmp.path() / "out2");
  EXPECT_EQ(r.codes, (std::vector<int>{msg::NextVolume, msg::FileNotFound}));
}

// A ".a01" from another run of arj over the same file, cut at another place or made when the
// file had another time, does not continue the first volume: the entry fails and nothing of it
// stays, although each part's own CRC is right.
TEST(ArjExtract, VolumeOfAnotherRunIsRefused) {
  ArjSources s;
  ASSERT_EQ(Shell(s.src, "arj a -m0 -v50K -y ../set.arj noise.bin >/dev/null && mkdir ../cut && "
                         "arj a -m0 -v60K -y ../cut/set.arj noise.bin >/dev/null && mkdir ../touched && "
                         "touch -d 2020-01-01 noise.bin && arj a -m0 -v50K -y ../touched/set.arj noise.bin >/dev/null"),
            0);
  for (const char* other : {"cut", "touched"}) {
    SCOPED_TRACE(other);
    ASSERT_TRUE(fs::exists(s.tmp.path() / other / "set.a01"));
    const fs::path mixed = s.tmp.path() / (std::string("mixed-") + other);
    fs::create_directories(mixed);
    fs::copy_file(s.tmp.path() / "set.arj", mixed / "set.arj");
    fs::copy_file(s.tmp.path() / other / "set.a01", mixed / "set.a01");
    const fs::path out = mixed / "out";
    RunResult r = Extract(mixed / "set.arj", out);
    EXPECT_EQ(r.codes, (std::vector<int>{msg::NextVolume, msg::BadFileHeader})) << CodeList(r);
    EXPECT_FALSE(fs::exists(out / "noise.bin"));
  }
}

// Garbled entries and folder entries are passed over (folders created); the other entries of
// the archive still come out.
TEST(ArjExtract, GarbledAndFolderEntriesPassedOver) {
  ArjSources s;
  ASSERT_EQ(Shell(s.src, "arj a -gsecret -y ../mixed.arj text.txt"), 0);
  ASSERT_EQ(Shell(s.src, "arj a -m4 -y ../mixed.arj empty.txt docs/notes.txt"), 0);
  fs::path out = s.tmp.path() / "out";
  RunResult r = Extract(s.tmp.path() / "mixed.arj", out);
  EXPECT_EQ(r.codes, std::vector<int>{msg::PasswordProtected});
  EXPECT_FALSE(fs::exists(out / "text.txt"));
  EXPECT_EQ(ReadBytes(out / "docs" / "notes.txt"), ReadBytes(s.src / "docs" / "notes.txt"));

  fs::create_directories(s.src / "emptydir");
  ASSERT_EQ(Shell(s.src, "arj a -r -a1 -m4 -y ../tree.arj '*'"), 0);
  out = s.tmp.path() / "tree";
  r = Extract(s.tmp.path() / "tree.arj", out);
  EXPECT_TRUE(r.codes.empty()) << CodeList(r);
  EXPECT_TRUE(fs::is_directory(out / "emptydir"));
  EXPECT_EQ(ReadBytes(out / "sub" / "inner" / "leaf.txt"), (Bytes{'l', 'e', 'a', 'f'}));
  EXPECT_TRUE(fs::exists(out / "empty.txt"));
}

// Text-mode entries (file type 1) are written byte for byte, as arj x gives them.
TEST(ArjExtract, TextModeEntries) {
  ArjSources s;
  WriteBytes(s.src / "crlf.txt", {'a', '\r', '\n', 'b', '\n', 0x90, 'c'});
  ASSERT_EQ(Shell(s.src, "arj a -t1 -m4 -y ../text.arj crlf.txt docs/notes.txt"), 0);
  fs::path out = s.tmp.path() / "out";
  RunResult r = Extract(s.tmp.path() / "text.arj", out);
  EXPECT_TRUE(r.codes.empty()) << CodeList(r);
  ExpectSameTree(PeerExtract(s.tmp.path(), "text.arj", "peer"), out, "text mode vs arj x");
}

// OnBegin (numbered from 1) before OnFileExists; refusals give 26900; a spec without wildcards
// stops after the first entry of that name.
TEST(ArjExtract, EventsAndSingleHit) {
  ArjSources s;
  WriteBytes(s.src / "a" / "same.txt", {'1'});
  WriteBytes(s.src / "b" / "same.txt", {'2'});
  ASSERT_EQ(Shell(s.src, "arj a -m0 -y ../ev.arj a/same.txt b/same.txt text.txt"), 0);
  fs::path out = s.tmp.path() / "out";
  WriteBytes(out / "text.txt", {'o', 'l', 'd'});
  RunResult r = Extract(s.tmp.path() / "ev.arj", out, "*.*", [](TUnARJ& x, Recorder& rec) {
    x.UseStoredDirs = false;
    rec.acceptExisting = false;
  });
  std::vector<std::string> seen;
  for (const auto& e : r.events)
    seen.push_back(e.kind + ":" + fs::path(e.name).filename().string() + ":" + std::to_string(e.value));
  EXPECT_EQ(seen, (std::vector<std::string>{"begin:same.txt:1", "end:same.txt:1", "begin:same.txt:2",
                                            "exists:same.txt:0", "error:same.txt:26900", "begin:text.txt:2",
                                            "exists:text.txt:0", "error:text.txt:26900"}));
  EXPECT_EQ(ReadBytes(out / "text.txt"), (Bytes{'o', 'l', 'd'}));

  fs::path once = s.tmp.path() / "once";
  r = Extract(s.tmp.path() / "ev.arj", once, "same.txt", [](TUnARJ& x, Recorder&) { x.UseStoredDirs = false; });
  EXPECT_EQ(r.Count("begin", 1), 1);
  EXPECT_EQ(r.Count("begin", 2), 0);
  EXPECT_EQ(ReadBytes(once / "same.txt"), Bytes{'1'});
}

// An output that cannot be created is reported with 25134 and the run goes on.
TEST(ArjExtract, FailedCreateReportedAndRunGoesOn) {
  ArjSources s;
  ASSERT_EQ(Shell(s.src, "arj a -m4 -y ../c.arj docs/notes.txt text.txt"), 0);
  fs::path out = s.tmp.path() / "out";
  WriteBytes(out / "docs", {'x'});  // a file where the folder should be
  RunResult r = Extract(s.tmp.path() / "c.arj", out);
  EXPECT_EQ(r.codes, std::vector<int>{msg::OpenError});
  EXPECT_EQ(ReadBytes(out / "text.txt"), ReadBytes(s.src / "text.txt"));
}

// Damaged headers end the run with their own ids; data damage fails only its entry.
TEST(ArjExtract, DamagedArchives) {
  ArjSources s;
  ASSERT_EQ(Shell(s.src, "arj a -m4 -y ../d.arj text.txt empty.txt"), 0);
  const Bytes good = ReadBytes(s.tmp.path() / "d.arj");
  const size_t mainSize = 4 + Get16(good.data() + 2) + 4 + 2;
  struct Case {
    const char* what;
    size_t at;
    std::vector<int> codes;
  } cases[] = {
      {"file header CRC", mainSize + 10, {msg::HeaderCrcError}},
      {"file header id", mainSize, {msg::BadFileHeader}},
      {"no header anywhere (not taken as ARJ at all)", 0, {msg::InvalidFileName}},
  };
  for (const auto& c : cases) {
    Bytes b = good;
    if (c.at == 0)
      b.assign(good.size(), 0x60);
    else
      b[c.at] ^= 0xFF;
    WriteBytes(s.tmp.path() / "bad.arj", b);
    RunResult r = Extract(s.tmp.path() / "bad.arj", s.tmp.path() / "bad");
    EXPECT_EQ(r.codes, c.codes) << c.what << ": " << CodeList(r);
  }
  Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  WriteBytes(s.tmp.path() / "cut.arj", cut);
  RunResult r = Extract(s.tmp.path() / "cut.arj", s.tmp.path() / "cut");
  ASSERT_FALSE(r.codes.empty());
  EXPECT_FALSE(fs::exists(s.tmp.path() / "cut" / "text.txt"));
}

// A self-extracting ARJ: an "MZ" stub whose image end points at the archive.
TEST(ArjExtract, SelfExtractor) {
  ArjSources s;
  ASSERT_EQ(Shell(s.src, "arj a -m4 -y ../x.arj text.txt docs/notes.txt"), 0);
  Bytes sfx = testpe::DosStub(3, 100, 2 * 512 + 100);
  Bytes arj = ReadBytes(s.tmp.path() / "x.arj");
  sfx.insert(sfx.end(), arj.begin(), arj.end());
  WriteBytes(s.tmp.path() / "x.exe", sfx);
  fs::path out = s.tmp.path() / "out";
  RunResult r = Extract(s.tmp.path() / "x.exe", out);
  EXPECT_TRUE(r.codes.empty()) << CodeList(r);
  EXPECT_EQ(ReadBytes(out / "text.txt"), ReadBytes(s.src / "text.txt"));
  EXPECT_EQ(ReadBytes(out / "docs" / "notes.txt"), ReadBytes(s.src / "docs" / "notes.txt"));
}

}  // namespace engine_tests::arj_extract
