// The ZIP extractor against damaged and unusual directories: a directory that ends early,
// ZIP64 records, entries sharing bytes through their local extra fields, local headers that
// disagree with the directory, and explode's warnings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/crc.h"
#include "engine/formats/zip/unzip.h"
#include "implode_encoder.h"
#include "legacy_zip_writer.h"
#include "tests/builders/byte_writer.h"
#include "tests/builders/temp_folder.h"
#include "tests/engine/zip_test_support.h"

namespace engine_tests::zip_directory {

using namespace zip_test;

namespace {

class ZipDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    src = tmp.path() / "src";
    out = tmp.path() / "out";
    fs::create_directories(src);
    std::ofstream(src / "hello.txt") << "Hello, Parcelon.\n";
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i * 7919 % 10007) + "\n";
    std::ofstream(src / "big.txt") << big;
    std::ofstream(src / "third.txt") << "third\n";
  }
  Recorder Run(const fs::path& archive, bool testOnly = false) {
    TUnZIP z;
    Recorder r;
    r.Attach(z);
    z.SetArchiveFile(archive.string());
    z.SetExtractDir(out.string());
    z.UseStoredDirs = true;
    z.TestOnly = testOnly;
    z.ExtractEntries();
    return r;
  }
  bool UnzipAccepts(const fs::path& zip) {
    return std::system(("unzip -tq '" + zip.string() + "' >/dev/null 2>&1").c_str()) == 0;
  }
  test_support::TempFolder tmp{"zip_directory"};
  fs::path src, out;
};

// A directory that ends before the end record's count (a damaged record, or a count larger
// than the records) is an error, as unzip -t finds; nothing is extracted from it.
TEST_F(ZipDirectory, DirectoryEndingEarlyIsAnError) {
  Sh(src, "zip -q -0 ../a.zip hello.txt big.txt third.txt");
  const Bytes good = ReadBytes(tmp.path() / "a.zip");
  const Layout l = Parse(good);
  Bytes badRecord = good, badCount = good;
  Put32(badRecord, l.central[1], 0x02014B51);
  Put16(badCount, l.end + 8, 5);
  Put16(badCount, l.end + 10, 5);
  for (const auto& [what, bytes] : {std::pair{"record", badRecord}, std::pair{"count", badCount}}) {
    WriteBytes(tmp.path() / "bad.zip", bytes);
    EXPECT_FALSE(UnzipAccepts(tmp.path() / "bad.zip")) << what;
    for (bool testOnly : {false, true}) {
      Recorder r = Run(tmp.path() / "bad.zip", testOnly);
      EXPECT_EQ(r.Codes(), std::vector<int>{msg::NoCentralHeader}) << what;
      EXPECT_TRUE(r.ends.empty()) << what;
      EXPECT_FALSE(fs::exists(out)) << what;
    }
  }
}

// ZIP64 end records and extra fields are read: zip -fz, a member written from standard input
// and an archive of more than 65,535 entries.
TEST_F(ZipDirectory, Zip64RecordsAreRead) {
  Sh(src, "zip -q -fz ../z64.zip hello.txt big.txt && seq 1 100000 | zip -q ../stdin.zip -");
  Recorder a = Run(tmp.path() / "z64.zip");
  EXPECT_TRUE(a.errors.empty());
  EXPECT_EQ(ReadBytes(out / "big.txt"), ReadBytes(src / "big.txt"));
  Recorder b = Run(tmp.path() / "stdin.zip");
  EXPECT_TRUE(b.errors.empty());
  std::string seq;
  for (int i = 1; i <= 100000; ++i) seq += std::to_string(i) + "\n";
  EXPECT_TRUE(ReadText(out / "-") == seq);

  Sh(tmp.path(), "mkdir many && cd many && seq 0 65536 | xargs touch && cd .. && zip -q -r many.zip many");
  Recorder many = Run(tmp.path() / "many.zip", true);
  EXPECT_TRUE(many.errors.empty());
  EXPECT_EQ(many.ends.size(), 65537u);
}

// Two entries whose local extra fields point both at one block of data: measured by the
// local headers as stored, the first one's data holds the second's header and is refused.
TEST_F(ZipDirectory, EntriesSharingDataThroughLocalExtraFields) {
  const std::string data(1000, 'x');
  const uint32_t crc = engine::Crc32Of(data.data(), data.size());
  const uint32_t second = 31 + 1000 + 16;  // past where the directory alone says the first ends
  const uint32_t dataAt = second + 31 + 8;
  testbuild::ByteWriter w;
  auto local = [&](const char* name, uint32_t extra) {
    w.U32(0x04034B50).U16(10).U16(0).U16(0).U32(0).U32(crc).U32(1000).U32(1000).U16(1).U16(extra).Bytes(name);
  };
  local("a", dataAt - 31);
  w.Zeros(second - w.Size());
  local("b", 8);
  w.Zeros(dataAt - w.Size());
  w.Bytes(data);
  const uint32_t dirAt = static_cast<uint32_t>(w.Size());
  for (auto [name, at] : {std::pair{"a", 0u}, std::pair{"b", second}})
    w.U32(0x02014B50).U16(20).U16(10).U16(0).U16(0).U32(0).U32(crc).U32(1000).U32(1000).U16(1).U16(0).U16(0)
        .U16(0).U16(0).U32(0).U32(at).Bytes(name);
  const uint32_t dirSize = static_cast<uint32_t>(w.Size()) - dirAt;
  w.U32(0x06054B50).U16(0).U16(0).U16(2).U16(2).U32(dirSize).U32(dirAt).U16(0);
  WriteBytes(tmp.path() / "shared.zip", Bytes(w.Str().begin(), w.Str().end()));
  Recorder r = Run(tmp.path() / "shared.zip");
  EXPECT_EQ(r.errors, (std::vector<std::pair<std::string, int>>{{(out / "a").string(), msg::OverlappingEntries}}));
  EXPECT_FALSE(fs::exists(out / "a"));
  EXPECT_EQ(ReadText(out / "b"), data);
}

// A local header that disagrees with its directory record is reported (25145); the
// directory's values are used and the CRC decides.
TEST_F(ZipDirectory, LocalAndCentralDisagreementIsReported) {
  Sh(src, "zip -q -0 ../a.zip hello.txt big.txt");
  const Bytes good = ReadBytes(tmp.path() / "a.zip");
  const Layout l = Parse(good);
  struct Case {
    const char* what;
    size_t at;
    uint16_t value;
  } cases[] = {
      {"name", l.local[0] + 30, 'H'},
      {"method", l.local[0] + 8, 8},
      {"packed size", l.local[0] + 18, 5},
      {"CRC", l.local[0] + 14, 0x1234},
  };
  for (const auto& c : cases) {
    Bytes z = good;
    if (std::string(c.what) == "name")
      z[c.at] = static_cast<uint8_t>(c.value);
    else
      Put16(z, c.at, c.value);
    WriteBytes(tmp.path() / "d.zip", z);
    fs::remove_all(out);
    Recorder r = Run(tmp.path() / "d.zip");
    EXPECT_EQ(r.Codes(), std::vector<int>{msg::InconsistentLocalHeader}) << c.what;
    EXPECT_EQ(ReadBytes(out / "hello.txt"), ReadBytes(src / "hello.txt")) << c.what;
    EXPECT_EQ(ReadBytes(out / "big.txt"), ReadBytes(src / "big.txt")) << c.what;
  }
}

// Explode's tree warnings reach the owner before the entry fails.
TEST_F(ZipDirectory, ExplodeWarningsReachTheOwner) {
  testenc::ZipEntrySpec e;
  e.name = "bad.txt";
  e.method = 6;
  e.plain.assign(100, 'a');
  // A length tree in which one code prefixes another.
  e.packed = testenc::PackTreeLengths({1, 3});
  auto dist = testenc::PackTreeLengths(std::vector<uint8_t>(64, 6));
  e.packed.insert(e.packed.end(), dist.begin(), dist.end());
  e.packed.resize(e.packed.size() + 16, 0x55);
  WriteBytes(tmp.path() / "x.zip", testenc::BuildZip({e}));
  Recorder r = Run(tmp.path() / "x.zip");
  EXPECT_EQ(r.Codes(), (std::vector<int>{msg::AmbiguousShannonFano, msg::BadBlock}));
}

}  // namespace

namespace {

// OnActivate fires once the directory has been found and checked, so an archive refused
// before that never activates; OnDeactivate always closes a run. Loaded gives an empty FileSpec
// its default.
TEST_F(ZipDirectory, ActivationOrderAndLoaded) {
  Sh(src, "zip -q ../a.zip hello.txt");
  std::ofstream(tmp.path() / "junk.zip") << "PK\x03\x04 and nothing else of a zip file at all";
  for (const auto& [file, good] : {std::pair{"a.zip", true}, std::pair{"junk.zip", false}}) {
    TUnZIP z;
    std::vector<std::string> events;
    z.OnActivate = [&](TAwkMain*) { events.push_back("activate"); };
    z.OnDeactivate = [&](TAwkMain*) { events.push_back("deactivate"); };
    z.OnBegin = [&](TAwkMain*, const std::string&, int, bool&) { events.push_back("begin"); };
    z.OnError = [&](TAwkMain*, const std::string&, const std::string&, int) { events.push_back("error"); };
    z.SetArchiveFile((tmp.path() / file).string());
    z.ArcType = TArcType::ZIP;  // run even what detection would refuse
    z.SetExtractDir(out.string());
    z.ExtractEntries();
    const std::vector<std::string> expected =
        good ? std::vector<std::string>{"activate", "begin", "deactivate"} : std::vector<std::string>{"error", "deactivate"};
    EXPECT_EQ(events, expected) << file;
  }
  TUnZIP z;
  z.SetFileSpec("");
  EXPECT_EQ(z.FileSpec, "");
  z.Loaded();
  EXPECT_EQ(z.FileSpec, "*.*");
}

// DOS times are local times: written and read in one zone, a file keeps its time across
// daylight saving, in UTC and in a zone that has it.
TEST_F(ZipDirectory, DosTimesInZonesWithAndWithoutDaylightSaving) {
  for (const char* zone : {"UTC", "Europe/Berlin"}) {
    const std::string tz = std::string("TZ=") + zone + " ";
    ASSERT_EQ(std::system(("cd '" + src.string() + "' && " + tz + "touch -d '2021-07-15 10:20:30' hello.txt && " + tz +
                           "touch -d '2021-01-15 10:20:30' third.txt && rm -f ../t.zip && " + tz +
                           "zip -q ../t.zip hello.txt third.txt")
                              .c_str()),
              0);
    setenv("TZ", zone, 1);
    tzset();
    fs::remove_all(out);
    Recorder r = Run(tmp.path() / "t.zip");
    EXPECT_TRUE(r.errors.empty()) << zone;
    for (const char* name : {"hello.txt", "third.txt"}) {
      struct stat a {}, b {};
      ASSERT_EQ(stat((out / name).c_str(), &a), 0);
      ASSERT_EQ(stat((src / name).c_str(), &b), 0);
      EXPECT_EQ(a.st_mtime, b.st_mtime) << zone << " " << name;
    }
  }
  setenv("TZ", "UTC", 1);
  tzset();
}

}  // namespace

}  // namespace engine_tests::zip_directory
