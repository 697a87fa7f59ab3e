// The LHA extractor against archives made by jlha (and the -lh1- test encoder), compared with
// lhasa's extraction; hand-made headers for the walk's edge cases and faults.
#include <gtest/gtest.h>

#include "engine/formats/lha/unlha.h"
#include "tests/builders/lha_builder.h"
#include "tests/builders/lh1_encoder.h"
#include "tests/engine/lzh_test_support.h"

namespace engine_tests::lha_extract {

using namespace engine;
using namespace lzh_test;

namespace {

// A folder tree with text, a file that does not compress, an empty file and nested folders.
void MakeTree(const fs::path& root) {
  fs::create_directories(root / "src/sub/deep");
  WriteBytes(root / "src/text.txt", SourceText(120000));
  WriteBytes(root / "src/sub/noise.bin", Noise(30000));
  WriteBytes(root / "src/sub/deep/runs.txt", std::vector<uint8_t>(70000, 'r'));
  WriteBytes(root / "src/empty.txt", {});
  WriteBytes(root / "src/one.txt", {'1'});
}

std::string Bytes(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

// The LHA header sum: bytes 2 .. header size + 1.
void FixHeaderSum(std::string& a, size_t at) {
  uint8_t sum = 0;
  for (size_t i = at + 2; i < at + 2 + static_cast<uint8_t>(a[at]); ++i) sum = static_cast<uint8_t>(sum + a[i]);
  a[at + 1] = static_cast<char>(sum);
}

}  // namespace

// jlha's level-0, level-1 and level-2 archives (level 2 is its default) with -lh5- and stored
// (-lh0-) entries and folders extract byte-identical to lhasa's extraction, and test clean.
TEST(LhaExtract, JlhaArchivesMatchLhasa) {
  TempDir dir;
  MakeTree(dir.path());
  for (const std::string options : {"a0o5q", "a1o5q", "a1zq", "a2o5q", "a2zq"}) {
    SCOPED_TRACE(options);
    const std::string archive = options + ".lzh";
    ASSERT_TRUE(Sh(dir.path(), "jlha " + options + " " + archive + " src")) << "jlha";
    fs::create_directories(dir.path() / ("peer_" + options));
    ASSERT_TRUE(Sh(dir.path() / ("peer_" + options), "lhasa xq ../" + archive)) << "lhasa";
    TUnLHA x;
    Recorder rec;
    RunExtractor(x, rec, dir / archive, dir / ("ours_" + options));
    EXPECT_TRUE(rec.codes.empty());
    EXPECT_TRUE(SameTree(dir.path() / ("ours_" + options), dir.path() / ("peer_" + options)));
    EXPECT_EQ(x.ExtractedCount, 5);

    TUnLHA t;
    Recorder trec;
    RunExtractor(t, trec, dir / archive, "");
    EXPECT_EQ(trec.Count("end"), 5u);
    EXPECT_TRUE(trec.codes.empty());
  }
}

// A level-2 header whose 16-bit size has a low byte of 0 (jlha pads such a header by one byte;
// other writers may not): its first byte is no end mark. Made from jlha's padded header with the
// pad taken out; 7-Zip reads the result (lhasa and lsar stop at that byte and list nothing).
TEST(LhaExtract, LevelTwoHeaderOfSize256) {
  TempDir dir;
  const std::string longName = std::string(218, 'n') + ".txt";  // 34 + 222 = 256 header bytes
  WriteBytes(dir / longName, {'l', 'o', 'n', 'g'});
  WriteBytes(dir / "b.txt", {'b'});
  ASSERT_TRUE(Sh(dir.path(), "jlha c2q padded.lzh " + longName + " b.txt")) << "jlha";
  std::vector<uint8_t> bytes = ReadBytes(dir / "padded.lzh");
  ASSERT_EQ(bytes[0] | bytes[1] << 8, 257) << "jlha's header size changed";
  bytes.erase(bytes.begin() + 256);  // the pad, after the extended headers
  bytes[0] = 0;
  bytes[1] = 1;
  WriteBytes(dir / "size256.lzh", bytes);
  fs::create_directories(dir.path() / "peer");
  ASSERT_TRUE(Sh(dir.path() / "peer", "7zz x -bd ../size256.lzh >/dev/null")) << "7zz";
  TUnLHA x;
  Recorder rec;
  RunExtractor(x, rec, dir / "size256.lzh", dir / "ours");
  EXPECT_TRUE(rec.codes.empty());
  EXPECT_EQ(x.ExtractedCount, 2);
  EXPECT_TRUE(SameTree(dir.path() / "ours", dir.path() / "peer"));
}

// -lh1- entries from the test encoder (lhasa accepts them) extract like lhasa extracts them;
// a 0-byte -lh1- entry gives an empty file and no warning.
TEST(LhaExtract, Lh1EntriesMatchLhasa) {
  TempDir dir;
  std::vector<testbuild::LhaEntry> entries;
  for (const auto& [name, data] : Samples()) {
    testbuild::LhaEntry e;
    e.name = name;
    e.method = "-lh1-";
    e.level = 0;
    e.data = Bytes(testenc::EncodeLh1(data));
    e.originalSize = static_cast<uint32_t>(data.size());
    e.crc = Crc16(data);
    entries.push_back(e);
  }
  testbuild::LhaEntry empty;
  empty.name = "empty.txt";
  empty.method = "-lh1-";
  entries.push_back(empty);
  const std::string bytes = testbuild::BuildLha(entries);
  WriteBytes(dir / "lh1.lzh", {bytes.begin(), bytes.end()});
  fs::create_directories(dir.path() / "peer");
  ASSERT_TRUE(Sh(dir.path() / "peer", "lhasa xq ../lh1.lzh")) << "lhasa";
  TUnLHA x;
  Recorder rec;
  RunExtractor(x, rec, dir / "lh1.lzh", dir / "ours");
  EXPECT_TRUE(rec.codes.empty());
  EXPECT_TRUE(SameTree(dir.path() / "ours", dir.path() / "peer"));
}

// An unsupported method (-lh6-) is refused with 25200 before anything is written: a file the
// owner agreed to overwrite keeps its bytes, and the next entry is still extracted.
TEST(LhaExtract, UnsupportedMethodLeavesExistingFile) {
  TempDir dir;
  WriteBytes(dir / "a.txt", SourceText(20000));
  WriteBytes(dir / "b.txt", SourceText(9000));
  ASSERT_TRUE(Sh(dir.path(), "jlha a1o6q m.lzh a.txt && jlha a1o5q m.lzh b.txt")) << "jlha";
  fs::create_directories(dir.path() / "out");
  WriteBytes(dir.path() / "out/a.txt", {'k', 'e', 'e', 'p'});
  TUnLHA x;
  Recorder rec;
  RunExtractor(x, rec, dir / "m.lzh", dir / "out");
  EXPECT_EQ(rec.codes, std::vector<int>{msg::UnsupportedMethod});
  // The owner is asked first (OnFileExists, then OnBegin), then the method is refused.
  ASSERT_GE(rec.events.size(), 4u);
  EXPECT_EQ(rec.events[0].rfind("exists ", 0), 0u);
  EXPECT_EQ(rec.events[1].rfind("begin ", 0), 0u);
  EXPECT_EQ(Bytes(ReadBytes(dir.path() / "out/a.txt")), "keep");
  EXPECT_TRUE(ReadBytes(dir.path() / "out/b.txt") == ReadBytes(dir / "b.txt"));
}

// Hand-made walks: a folder extended header (after an attribute header) gives the folder; a
// header size of 10 is stepped over with 25108; an extended header shorter than 3 bytes is
// refused; a damaged entry fails its CRC with 25117 and the run goes on.
TEST(LhaExtract, HeaderEdgeCases) {
  TempDir dir;
  auto entry = [](const std::string& name, const std::string& data) {
    testbuild::LhaEntry e;
    e.name = name;
    e.data = data;
    e.crc = Crc16({data.begin(), data.end()});
    return e;
  };
  testbuild::LhaEntry inFolder = entry("A.TXT", "in docs");
  inFolder.extended = {{0x40, std::string("\x20\x00", 2)}, {0x02, "DOCS\xFF"}};
  testbuild::LhaEntry damaged = entry("BAD.TXT", "damaged data");
  damaged.crc ^= 1;
  testbuild::LhaEntry tiny = entry("TINY.TXT", "x");
  tiny.extended = {{0x40, ""}};  // size 3 would be the least; the builder makes exactly 3
  std::string good = testbuild::BuildLha({inFolder, damaged, entry("LAST.TXT", "last")});

  // A header whose size byte is 10, placed before the good ones: its packed size points at them.
  std::string bogus(22, '\0');
  bogus[0] = 10;
  bogus.replace(2, 5, "-lh0-");
  bogus[7] = 10;  // next header at 0 + 2 + 10 + 10 = 22
  const std::string archive = bogus + good;
  WriteBytes(dir / "edge.lzh", {archive.begin(), archive.end()});
  TUnLHA x;
  Recorder rec;
  RunExtractor(x, rec, dir / "edge.lzh", dir / "out");
  EXPECT_EQ(rec.codes, (std::vector<int>{msg::BadFileHeader, msg::CrcFailed}));
  EXPECT_EQ(Bytes(ReadBytes(dir.path() / "out/DOCS/A.TXT")), "in docs");
  EXPECT_EQ(Bytes(ReadBytes(dir.path() / "out/LAST.TXT")), "last");
  EXPECT_EQ(rec.Count("end"), 3u);
  EXPECT_EQ(x.ExtractedCount, 2);  // the entry that failed its CRC does not count

  // Extended-header size 2: the walk refuses the header (25108) and still moves forward.
  std::string shortExt = testbuild::BuildLha({tiny, entry("AFTER.TXT", "after")});
  // The builder wrote size 3 for the empty attribute header; make it 2.
  const size_t firstSizeAt = 22 + 8 + 2 + 1;
  ASSERT_EQ(shortExt[firstSizeAt], 3);
  shortExt[firstSizeAt] = 2;
  FixHeaderSum(shortExt, 0);
  WriteBytes(dir / "short.lzh", {shortExt.begin(), shortExt.end()});
  TUnLHA y;
  Recorder rec2;
  RunExtractor(y, rec2, dir / "short.lzh", dir / "out2");
  EXPECT_EQ(rec2.codes, std::vector<int>{msg::BadFileHeader});
  EXPECT_EQ(Bytes(ReadBytes(dir.path() / "out2/AFTER.TXT")), "after");
}

// Declining in OnFileExists or OnBegin skips the entry without touching a file; setting Cancel
// from an event stops the run before the next entry.
TEST(LhaExtract, OwnerDeclinesAndCancels) {
  TempDir dir;
  WriteBytes(dir / "a.txt", SourceText(5000));
  WriteBytes(dir / "b.txt", SourceText(6000));
  WriteBytes(dir / "c.txt", SourceText(7000));
  ASSERT_TRUE(Sh(dir.path(), "jlha a1o5q t.lzh a.txt b.txt c.txt")) << "jlha";
  fs::create_directories(dir.path() / "out");
  WriteBytes(dir.path() / "out/a.txt", {'o', 'l', 'd'});
  {
    TUnLHA x;
    Recorder rec;
    rec.declineExisting = true;
    rec.acceptBegin = [](const std::string& fn) { return fn.find("b.txt") == std::string::npos; };
    RunExtractor(x, rec, dir / "t.lzh", dir / "out");
    EXPECT_EQ(Bytes(ReadBytes(dir.path() / "out/a.txt")), "old");
    EXPECT_FALSE(fs::exists(dir.path() / "out/b.txt"));
    EXPECT_TRUE(ReadBytes(dir.path() / "out/c.txt") == ReadBytes(dir / "c.txt"));
    EXPECT_EQ(rec.Count("begin"), 2u);  // not for a.txt: OnFileExists declined it first
  }
  {
    TUnLHA x;
    Recorder rec;
    rec.acceptBegin = [&](const std::string&) {
      x.Cancel = true;
      return true;
    };
    RunExtractor(x, rec, dir / "t.lzh", dir / "out_cancel");
    EXPECT_EQ(rec.Count("begin"), 1u);
    EXPECT_EQ(rec.Count("end"), 1u);
  }
}

// Truncated copies of a real archive end with warnings, never a crash or a hang.
TEST(LhaExtract, TruncatedArchives) {
  TempDir dir;
  WriteBytes(dir / "a.txt", SourceText(40000));
  WriteBytes(dir / "b.txt", SourceText(30000));
  ASSERT_TRUE(Sh(dir.path(), "jlha a1o5q t.lzh a.txt b.txt")) << "jlha";
  const std::vector<uint8_t> whole = ReadBytes(dir / "t.lzh");
  for (size_t cut : {size_t{10}, size_t{30}, whole.size() / 3, whole.size() / 2, whole.size() - 2}) {
    SCOPED_TRACE(cut);
    WriteBytes(dir / "cut.lzh", {whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)});
    TUnLHA x;
    Recorder rec;
    RunExtractor(x, rec, dir / "cut.lzh", "");
    // The second entry is cut in every copy: it never passes.
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "end /b.txt pass"), 0);
  }
}

}  // namespace engine_tests::lha_extract
