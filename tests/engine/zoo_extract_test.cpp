// The ZOO extractor on hand-made archives (stored, LZW from the test encoder, an -lh5- stream
// made by jlha; the same kind of archive lsar accepts in check_lzh_samples.sh).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>

#include "engine/formats/zoo/unzoo.h"
#include "tests/builders/zoo_builder.h"
#include "tests/builders/lha_stream.h"
#include "tests/builders/zoo_lzw_encoder.h"
#include "tests/engine/lzh_test_support.h"

namespace engine_tests::zoo_extract {

using namespace engine;
using namespace lzh_test;

namespace {

constexpr uint32_t kDosDateTime = 0x58C16000;  // 1 June 2024, 12:00:00

std::string Str(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

testbuild::ZooEntry Stored(const std::string& name, const std::string& data) {
  testbuild::ZooEntry e;
  e.name = name;
  e.data = data;
  e.dosDateTime = kDosDateTime;
  return e;
}

std::string WriteZoo(const TempDir& dir, const std::string& file, const std::vector<testbuild::ZooEntry>& entries) {
  const std::string bytes = testbuild::BuildZoo(entries);
  WriteBytes(dir / file, {bytes.begin(), bytes.end()});
  return dir / file;
}

}  // namespace

// Methods 0, 1 and 2 in one archive extract exactly, dated from the entry with OrigDate.
TEST(ZooExtract, AllMethodsAndDates) {
  TempDir dir;
  const std::vector<uint8_t> text = SourceText(90000), lzhText = SourceText(50000);
  WriteBytes(dir / "l.txt", lzhText);
  ASSERT_TRUE(Sh(dir.path(), "jlha a0o5q l.lzh l.txt")) << "jlha";
  const testenc::LhaStream lh5 = testenc::FirstLhaStream(ReadBytes(dir / "l.lzh"));
  testbuild::ZooEntry lzw = Stored("LZW.TXT", Str(testenc::EncodeZooLzw(text, 1500)));
  lzw.method = 1;
  lzw.originalSize = static_cast<uint32_t>(text.size());
  lzw.crc = Crc16(text);
  testbuild::ZooEntry lzh = Stored("LZH.TXT", Str(lh5.packed));
  lzh.method = 2;
  lzh.originalSize = lh5.originalSize;
  lzh.crc = lh5.crc;
  const std::string archive = WriteZoo(dir, "m.zoo", {Stored("STORED.TXT", "stored bytes"), lzw, lzh});
  for (TSetDate mode : {TSetDate::OrigDate, TSetDate::CurDate}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const std::string out = dir / (mode == TSetDate::OrigDate ? "orig" : "cur");
    TUnZOO x;
    x.SetSetDateTo(mode);
    Recorder rec;
    RunExtractor(x, rec, archive, out);
    EXPECT_TRUE(rec.codes.empty());
    EXPECT_EQ(Str(ReadBytes(out + "/STORED.TXT")), "stored bytes");
    EXPECT_TRUE(ReadBytes(out + "/LZW.TXT") == text);
    EXPECT_TRUE(ReadBytes(out + "/LZH.TXT") == lzhText);
    struct stat st {};
    ASSERT_EQ(stat((out + "/LZW.TXT").c_str(), &st), 0);
    if (mode == TSetDate::OrigDate) {
      std::tm tm = *std::localtime(&st.st_mtime);
      EXPECT_EQ(tm.tm_year + 1900, 2024);
      EXPECT_EQ(tm.tm_mon + 1, 6);
      EXPECT_EQ(tm.tm_mday, 1);
    } else {
      EXPECT_GT(st.st_mtime, std::time(nullptr) - 3600);
    }
  }
}

// Faults of the walk: a name with folders or ".." lands in ExtractDir by its name alone; method
// 3 is refused with 25200 before anything is written (an existing file keeps its bytes) and the
// next entry is extracted; a chain that comes back to an entry ends with 25108, not a hang; a
// header whose start and negation do not add up raises 25108 before OnActivate.
TEST(ZooExtract, WalkFaults) {
  TempDir dir;
  testbuild::ZooEntry method3 = Stored("M3.TXT", "xyz");
  method3.method = 3;
  const std::string archive =
      WriteZoo(dir, "f.zoo", {Stored("..\\../EV.TXT", "evil"), method3, Stored("NEXT.TXT", "next")});
  fs::create_directories(dir.path() / "out");
  WriteBytes(dir.path() / "out/M3.TXT", {'o', 'l', 'd'});
  {
    TUnZOO x;
    Recorder rec;
    RunExtractor(x, rec, archive, dir / "out");
    EXPECT_EQ(rec.codes, std::vector<int>{msg::UnsupportedMethod});
    EXPECT_EQ(Str(ReadBytes(dir.path() / "out/EV.TXT")), "evil");
    EXPECT_FALSE(fs::exists(dir.path() / "EV.TXT"));
    EXPECT_EQ(Str(ReadBytes(dir.path() / "out/M3.TXT")), "old");
    EXPECT_EQ(Str(ReadBytes(dir.path() / "out/NEXT.TXT")), "next");
  }
  {  // the first entry's next position points back at itself
    std::string bytes = testbuild::BuildZoo({Stored("A.TXT", "a"), Stored("B.TXT", "b")});
    const std::vector<size_t> at = testbuild::ZooEntryOffsets({Stored("A.TXT", "a"), Stored("B.TXT", "b")});
    for (int k = 0; k < 4; ++k) bytes[at[1] + 6 + k] = static_cast<char>(at[0] >> (8 * k));
    WriteBytes(dir / "loop.zoo", {bytes.begin(), bytes.end()});
    TUnZOO x;
    Recorder rec;
    RunExtractor(x, rec, dir / "loop.zoo", "");
    EXPECT_EQ(rec.events.back(), "raised " + std::to_string(msg::BadFileHeader));
  }
  {
    std::string bytes = testbuild::BuildZoo({Stored("A.TXT", "a")});
    bytes[28] ^= 1;  // the negation of the directory start
    WriteBytes(dir / "neg.zoo", {bytes.begin(), bytes.end()});
    TUnZOO x;
    Recorder rec;
    int activations = 0;
    x.OnActivate = [&](TAwkMain*) { ++activations; };
    RunExtractor(x, rec, dir / "neg.zoo", "");
    // Detection already refuses it: the component then has no archive (25139), else 25108.
    ASSERT_FALSE(rec.codes.empty());
    EXPECT_TRUE(rec.codes[0] == msg::BadFileHeader || rec.codes[0] == msg::InvalidFileName) << rec.codes[0];
    EXPECT_EQ(activations, 0);
  }
}

// Declining in OnBegin skips the entry; damaged LZW data fails its CRC (25117) and the run goes on.
TEST(ZooExtract, DeclineAndDamage) {
  TempDir dir;
  const std::vector<uint8_t> text = SourceText(20000);
  testbuild::ZooEntry lzw = Stored("LZW.TXT", Str(testenc::EncodeZooLzw(text)));
  lzw.method = 1;
  lzw.originalSize = static_cast<uint32_t>(text.size());
  lzw.crc = static_cast<uint16_t>(Crc16(text) ^ 0x100);
  const std::string archive = WriteZoo(dir, "d.zoo", {Stored("SKIP.TXT", "skip"), lzw, Stored("LAST.TXT", "last")});
  TUnZOO x;
  Recorder rec;
  rec.acceptBegin = [](const std::string& fn) { return fn.find("SKIP") == std::string::npos; };
  RunExtractor(x, rec, archive, dir / "out");
  EXPECT_FALSE(fs::exists(dir.path() / "out/SKIP.TXT"));
  EXPECT_EQ(rec.codes, std::vector<int>{msg::CrcFailed});
  EXPECT_EQ(Str(ReadBytes(dir.path() / "out/LAST.TXT")), "last");
  // A decoded entry counts, its CRC good or not; a declined one does not.
  EXPECT_EQ(x.ExtractedCount, 2);
}

}  // namespace engine_tests::zoo_extract
