// Listings of BH, CAB, HA, LHA, RAR and ZOO archives: hand-made samples, peer-made fixtures
// checked against lsar and cabextract, cabinet sets, refusals, and damaged archives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>

#include "engine/messages.h"
#include "tests/builders/byte_writer.h"
#include "tests/builders/cab_builder.h"
#include "tests/builders/ha_builder.h"
#include "tests/builders/little_endian.h"
#include "tests/builders/rar_builder.h"
#include "tests/builders/sample_archives.h"
#include "tests/builders/zoo_builder.h"
#include "tests/engine/lister_support.h"
#include "tests/engine/peer_listings.h"

namespace engine_tests::lister_formats2 {

using namespace engine;
using namespace lister_test;

namespace {

struct Expected {
  std::string name;
  int64_t unpacked, packed;
  std::string method;
  uint32_t crc;
  std::string date;
  std::string comment = "";
};

TEST(ListFormats2, HandMadeSamples) {
  UseUtc();
  TempDir dir;
  const std::map<std::string, std::vector<Expected>> cases = {
      {"bh",
       {{"HELLO.TXT", 14, 14, "Stored", 0x84AA58E7, "2001-02-03 04:05:06"},
        {"DOCS/LINES.TXT", 29, 29, "Stored", 0xA870E7D1, "1999-12-31 23:59:58"},
        {"FUSED.BIN", 40, 9, "Fused", 0x12345678, "2010-06-07 08:09:10"}}},
      // HA keeps Unix times; the folder (0xFF-separated) goes in front of the name.
      {"ha",
       {{"hello.txt", 14, 14, "Cpy", 0x7B55A718, "2001-09-09 01:46:40"},
        {"docs/lines.txt", 29, 29, "Cpy", 0x578F182E, "2004-11-09 11:33:20"},
        {"packed.bin", 100, 9, "HSC", 0xCAFEBABE, "2008-01-10 21:20:00"}}},
      {"lha",
       {{"docs/sub/short.txt", 14, 14, "Stored", 0x1234, "2002-03-04 05:06:08"},
        {"top/renamed.txt", 29, 29, "Stored", 0x5678, "2003-04-05 06:07:08"},
        {"old/level0.txt", 3, 3, "Stored", 0x9ABC, "1998-01-02 03:04:06"}}},
      {"rar4",
       {{"hello.txt", 14, 14, "Stored", 0x7B55A718, "2003-04-05 06:07:08"},
        {"docs/lines.txt", 29, 29, "Stored", 0x578F182E, "2004-05-06 07:08:10"},
        {"best.bin", 64, 10, "Best", 0xA684C7C6, "2005-01-01 00:00:00"}}},
      {"zoo",
       {{"hello.txt", 14, 14, "Stored", 0xF09B, "1995-07-08 09:10:12"},
        {"docs/sub/long name of lines.txt", 29, 29, "Stored", 0x5DF1, "1996-08-09 10:11:12", "entry comment"}}},
      // Cabinets keep no packed size or CRC per file.
      {"cab",
       {{"hello.txt", 14, 14, "Stored", 0, "2012-03-04 05:06:08"},
        {"docs/lines.txt", 29, 29, "Stored", 0, "2013-04-05 06:07:08"}}},
  };
  for (const auto& [format, expected] : cases) {
    Listing l = List(WriteSample(dir, format));
    EXPECT_TRUE(l.errors.empty()) << format << " error " << (l.errors.empty() ? 0 : l.errors[0]);
    ASSERT_EQ(l.rows.size(), expected.size()) << format;
    int64_t packed = 0, unpacked = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      const Row& r = l.rows[i];
      const Expected& e = expected[i];
      EXPECT_EQ(r.name, e.name) << format;
      EXPECT_EQ(r.unpacked, e.unpacked) << format << " " << e.name;
      EXPECT_EQ(r.packed, e.packed) << format << " " << e.name;
      EXPECT_EQ(r.method, e.method) << format << " " << e.name;
      EXPECT_EQ(r.crc, e.crc) << format << " " << e.name;
      EXPECT_EQ(r.date, e.date) << format << " " << e.name;
      EXPECT_EQ(r.comment, e.comment) << format << " " << e.name;
      EXPECT_EQ(l.filenums[i], static_cast<int>(i + 1)) << format;
      packed += e.packed, unpacked += e.unpacked;
    }
    EXPECT_EQ(l.totalsCount, static_cast<int>(expected.size())) << format;
    EXPECT_EQ(l.totalPacked, packed) << format;
    EXPECT_EQ(l.totalUnpacked, unpacked) << format;
  }
  EXPECT_EQ(List(dir / "sample.zoo").archiveComment, "archive comment");
}

// The samples that lsar reads, compared with its listing (this also keeps the builders honest).
TEST(ListFormats2, SamplesAgreeWithLsar) {
  if (!HaveTool("lsar")) FAIL() << "lsar not installed";
  UseUtc();
  TempDir dir;
  for (const std::string format : {"lha", "rar4", "zoo", "pak", "cab"}) {
    const std::string path = WriteSample(dir, format);
    ExpectSameAsLsar(path, List(path), format != "cab");
  }
}

testbuild::CabFile CabFile(const std::string& name, const std::string& data) {
  testbuild::CabFile f;
  f.name = name, f.data = data;
  f.dosDateTime = testbuild::DosDateTime(2020, 1, 2, 3, 4, 6);
  return f;
}

TEST(ListFormats2, CabinetSets) {
  UseUtc();
  struct Case {
    const char* what;
    std::string next;       // next-cabinet name stored in the first cabinet
    const char* present;    // file written beside it ("" none)
    std::vector<std::string> names;
    std::vector<int> errors;
  } cases[] = {
      // Found case-insensitively (cabextract -l lists the same set).
      {"set", "SET2.CAB", "set2.cab", {"one.txt", "two.txt", "three.txt"}, {}},
      {"missing", "SET2.CAB", "", {"one.txt", "two.txt"}, {msg::NextVolume, msg::FileNotFound}},
      // Names from the archive never leave its folder.
      {"folder in name", "sub/set2.cab", "sub/set2.cab", {"one.txt", "two.txt"}, {msg::NextVolume, msg::FileNotFound}},
      {"parent folder", "../set2.cab", "../set2.cab", {"one.txt", "two.txt"}, {msg::NextVolume, msg::FileNotFound}},
      // A set that names itself would go round for ever.
      {"names itself", "set1.cab", "", {"one.txt", "two.txt"}, {msg::InvalidArchive}},
  };
  for (const auto& c : cases) {
    TempDir top;
    std::filesystem::create_directories(top.path() / "cabs" / "sub");
    const std::string folder = top / "cabs";
    testbuild::CabArchive first, second;
    first.files = {CabFile("one.txt", "1111"), CabFile("two.txt", "22")};
    first.nextCabinet = c.next, first.nextDisk = "DISK2";
    second.files = {CabFile("three.txt", "333")};
    second.prevCabinet = "set1.cab", second.prevDisk = "DISK1", second.cabinetIndex = 1;
    WriteFile(folder + "/set1.cab", Bytes(testbuild::BuildCab(first)));
    if (*c.present) WriteFile(folder + "/" + c.present, Bytes(testbuild::BuildCab(second)));
    Listing l = List(folder + "/set1.cab");
    std::vector<std::string> names;
    for (const Row& r : l.rows) names.push_back(r.name);
    EXPECT_EQ(names, c.names) << c.what;
    EXPECT_EQ(l.errors, c.errors) << c.what;
    EXPECT_EQ(l.deactivations, 1) << c.what;
  }
}

// A file whose data goes on in the next cabinet is listed once, as cabextract lists it.
TEST(ListFormats2, CabinetFileSpanningTwoCabinets) {
  UseUtc();
  TempDir dir;
  testbuild::CabArchive first, second;
  testbuild::CabFile head = CabFile("split.bin", "ab"), tail = CabFile("split.bin", "cd"), third = CabFile("three.txt", "333");
  head.folder = 0xFFFE, head.declaredSize = 4;
  tail.folder = 0xFFFD, tail.declaredSize = 4, tail.folderOffset = 4;
  third.folder = 1;
  first.files = {CabFile("one.txt", "1111"), head};
  first.lastBlockContinues = true, first.nextCabinet = "span2.cab", first.nextDisk = "DISK2";
  second.files = {tail, third};
  second.folderTypes = {0, 0}, second.firstBlockCarry = 6, second.cabinetIndex = 1;
  second.prevCabinet = "span1.cab", second.prevDisk = "DISK1";
  WriteFile(dir / "span1.cab", Bytes(testbuild::BuildCab(first)));
  WriteFile(dir / "span2.cab", Bytes(testbuild::BuildCab(second)));
  Listing l = List(dir / "span1.cab");
  EXPECT_TRUE(l.errors.empty());
  std::vector<std::string> names;
  for (const Row& r : l.rows) names.push_back(r.name + " " + std::to_string(r.unpacked));
  EXPECT_EQ(names, (std::vector<std::string>{"one.txt 4", "split.bin 4", "three.txt 3"}));
  ASSERT_TRUE(HaveTool("cabextract"));
  const std::string peer = lister_test::Run("cabextract -l " + Quote(dir / "span1.cab") + " 2>/dev/null");
  for (const std::string name : {"one.txt", "split.bin", "three.txt"})
    EXPECT_NE(peer.find("| " + name), std::string::npos) << peer;

  // A next cabinet that is a FIFO is not opened (opening it would wait for a writer forever).
  std::filesystem::remove(dir.path() / "span2.cab");
  ASSERT_EQ(mkfifo((dir / "span2.cab").c_str(), 0600), 0);
  Listing fifo = List(dir / "span1.cab");
  EXPECT_EQ(fifo.errors, std::vector<int>{msg::ReadError});
}

// Formats and header versions we cannot walk are refused with a message, no rows.
TEST(ListFormats2, RefusedVersions) {
  TempDir dir;
  Listing rar5 = List(WriteSample(dir, "rar5"));
  EXPECT_EQ(rar5.type, TArcType::RAR);
  EXPECT_TRUE(rar5.rows.empty());
  EXPECT_EQ(rar5.errors, std::vector<int>{msg::UnsupportedVersion});
  EXPECT_EQ(rar5.deactivations, 1);

  // The sample's first header turned into level 3, a layout no walker reads.
  std::string lha = testbuild::SampleArchive("lha");
  lha[20] = 3;
  WriteFile(dir / "level3.lzh", Bytes(lha));
  Listing l2 = List(dir / "level3.lzh");
  EXPECT_TRUE(l2.rows.empty());
  EXPECT_EQ(l2.errors, std::vector<int>{msg::UnsupportedVersion});
}

using testbuild::Put16;
using testbuild::Put32;

// Stored sizes and offsets that would send a walk past the file, backwards or round in
// circles end it with an error after the entries before them.
TEST(ListFormats2, HostileHeaders) {
  TempDir dir;
  const std::string zooSample = testbuild::SampleArchive("zoo");
  const std::vector<size_t> zooAt = [&] {
    // Entry offsets of the sample, found by their tags after the archive header.
    std::vector<size_t> at;
    for (size_t p = zooSample.find("\xDC\xA7\xC4\xFD", 24); p != std::string::npos;
         p = zooSample.find("\xDC\xA7\xC4\xFD", p + 1))
      at.push_back(p);
    return at;
  }();
  ASSERT_EQ(zooAt.size(), 3u);
  struct Case {
    const char* what;
    std::string format;
    std::function<void(std::string&)> damage;
    size_t rows;
    int error;
  } cases[] = {
      {"bh packed size past the end", "bh", [](std::string& s) { Put32(s, 15, 0x7FFFFFFF); }, 1, msg::ReadError},
      {"bh header size", "bh", [](std::string& s) { Put16(s, 4, 99); }, 0, msg::BadFileHeader},
      {"bh signature", "bh", [](std::string& s) { s[37 + 9 + 14] = 'X'; }, 1, msg::BadFileHeader},
      {"ha packed size past the end", "ha", [](std::string& s) { Put32(s, 5, 0xFFFFFFF0); }, 1, msg::ReadError},
      {"ha name without end", "ha", [](std::string& s) { s.resize(30); }, 0, msg::ReadError},
      {"lha packed size past the end", "lha", [](std::string& s) { Put32(s, 7, 0x7FFFFFFF); }, 1, msg::ReadError},
      // Extended headers may not be shorter than their own fields or run out of the entry.
      {"lha extended size 1", "lha", [](std::string& s) { Put16(s, 22 + 9 + 3, 1); }, 0, msg::BadFileHeader},
      {"lha extended size past packed", "lha", [](std::string& s) { Put16(s, 22 + 9 + 3, 500); }, 0,
       msg::BadFileHeader},
      {"rar header size 0", "rar4", [](std::string& s) { Put16(s, 20 + 5, 0); }, 0, msg::BadFileHeader},
      {"rar packed size past the end", "rar4", [](std::string& s) { Put32(s, 20 + 7, 0x7FFFFFF0); }, 1,
       msg::ReadError},
      {"rar marker", "rar4", [](std::string& s) { s[6] = 5; }, 0, msg::HeaderIdError},
      {"zoo chain to itself", "zoo", [&](std::string& s) { Put32(s, zooAt[1] + 6, static_cast<uint32_t>(zooAt[1])); },
       2, msg::BadFileHeader},
      {"zoo chain backwards", "zoo", [&](std::string& s) { Put32(s, zooAt[1] + 6, static_cast<uint32_t>(zooAt[0])); },
       2, msg::BadFileHeader},
      {"zoo chain past the end", "zoo", [&](std::string& s) { Put32(s, zooAt[0] + 6, 0x7FFFFFFF); }, 1,
       msg::ReadError},
      {"zoo directory start", "zoo", [](std::string& s) { Put32(s, 28, 5); }, 0, msg::BadFileHeader},
      {"zoo tag", "zoo", [&](std::string& s) { s[zooAt[1]] = 0; }, 1, msg::BadFileHeader},
      {"cab file count", "cab", [](std::string& s) { Put16(s, 28, 9); }, 2, msg::ReadError},
  };
  for (const auto& c : cases) {
    std::string bytes = testbuild::SampleArchive(c.format);
    c.damage(bytes);
    WriteFile(dir / ("bad." + c.format), Bytes(bytes));
    Listing l = List(dir / ("bad." + c.format));
    EXPECT_EQ(l.rows.size(), c.rows) << c.what;
    EXPECT_EQ(l.errors, std::vector<int>{c.error}) << c.what;
    EXPECT_EQ(l.deactivations, 1) << c.what;
  }
}

// Service blocks are no entries; salt and extended times lengthen a file header; an old-style
// comment inside a file header is the entry's comment (lsar -l lists the same two files).
TEST(ListFormats2, RarBlocks) {
  TempDir dir;
  testbuild::RarArchive r;
  r.mainComment = "old comment";
  testbuild::RarEntry service, salted, commented;
  service.blockType = 0x7A, service.name = "CMT", service.data = "service data";
  salted.name = "salted.txt", salted.data = "salted", salted.extraFlags = 0x1400;
  commented.name = "commented.txt", commented.data = "with comment", commented.extraFlags = 0x08;
  commented.comment = "file comment";
  r.entries = {service, salted, commented};
  WriteFile(dir / "blocks.rar", Bytes(testbuild::BuildRar4(r)));
  Listing l = List(dir / "blocks.rar");
  EXPECT_TRUE(l.errors.empty());
  ASSERT_EQ(l.rows.size(), 2u);
  EXPECT_EQ(l.rows[0].name, "salted.txt");
  EXPECT_EQ(l.rows[0].unpacked, 6);
  EXPECT_FALSE(l.rows[0].hasComment);
  EXPECT_EQ(l.rows[1].name, "commented.txt");
  EXPECT_EQ(l.rows[1].comment, "file comment");
  EXPECT_EQ(l.archiveComment, "Archive Comment encrypted...");
}

TEST(ListFormats2, ZooDeletedEntriesAreNotListed) {
  TempDir dir;
  testbuild::ZooEntry a, b, c;
  a.name = "a.txt", a.data = "aaa";
  b.name = "gone.txt", b.data = "bbb", b.deleted = true;
  c.name = "c.txt", c.data = "ccc";
  WriteFile(dir / "d.zoo", Bytes(testbuild::BuildZoo({a, b, c})));
  Listing l = List(dir / "d.zoo");
  ASSERT_EQ(l.rows.size(), 2u);
  EXPECT_EQ(l.rows[1].name, "c.txt");
  EXPECT_EQ(l.filenums, (std::vector<int>{1, 2}));
  EXPECT_EQ(l.totalsCount, 2);
  EXPECT_TRUE(l.errors.empty());
}

// Listing rows are files: folder entries typed as such (HA "Dir", a RAR header with all
// dictionary bits set) are no rows; their files carry the folder.
TEST(ListFormats2, FolderEntriesAreNoRows) {
  TempDir dir;
  testbuild::HaEntry haFolder, haFile;
  haFolder.name = "docs", haFolder.method = 14;
  haFile.path = "docs\xff", haFile.name = "a.txt", haFile.data = "in a folder";
  WriteFile(dir / "f.ha", Bytes(testbuild::BuildHa({haFolder, haFile})));
  testbuild::RarArchive rar;
  testbuild::RarEntry rarFolder, rarFile;
  rarFolder.name = "docs", rarFolder.extraFlags = 0xE0;
  rarFile.name = "docs\\a.txt", rarFile.data = "in a folder";
  rar.entries = {rarFolder, rarFile};
  WriteFile(dir / "f.rar", Bytes(testbuild::BuildRar4(rar)));
  for (const std::string name : {"f.ha", "f.rar"}) {
    Listing l = List(dir / name);
    EXPECT_TRUE(l.errors.empty()) << name;
    ASSERT_EQ(l.rows.size(), 1u) << name;
    EXPECT_EQ(l.rows[0].name, "docs/a.txt") << name;
    EXPECT_EQ(l.filenums, std::vector<int>{1}) << name;
    EXPECT_EQ(l.totalsCount, 1) << name;
  }
}

// An archive cut between two entries has no half header to show it: HA's entry count and the
// end block of RAR 3 and later (their entries name version 2.9 or later) must tell. RAR before
// 3 ends without an end block, so there the cut cannot be seen.
TEST(ListFormats2, CutBetweenEntriesIsAnError) {
  TempDir dir;
  testbuild::HaEntry a, b;
  a.name = "a.txt", a.data = "first entry";
  b.name = "b.txt", b.data = "second entry";
  const std::string haWhole = testbuild::BuildHa({a, b});
  const size_t haBoundary = testbuild::BuildHa({a}).size();

  testbuild::RarArchive rar3;
  testbuild::RarEntry ra, rb;
  ra.name = "a.txt", ra.data = "first entry", ra.versionToExtract = 29;
  rb.name = "b.txt", rb.data = "second entry", rb.versionToExtract = 29;
  rar3.entries = {ra, rb};
  const std::string rar3Whole = testbuild::BuildRar4(rar3);
  rar3.endBlock = false;
  const std::string rar3NoEnd = testbuild::BuildRar4(rar3);
  rar3.entries = {ra};
  const size_t rar3Boundary = testbuild::BuildRar4(rar3).size();
  testbuild::RarArchive rar2 = rar3;
  ra.versionToExtract = rb.versionToExtract = 20;
  rar2.entries = {ra, rb};
  const std::string rar2NoEnd = testbuild::BuildRar4(rar2);

  struct Case {
    const char* what;
    std::string file, bytes;
    size_t cut;
    size_t rows;
    std::vector<int> errors;
  } cases[] = {
      {"ha whole", "w.ha", haWhole, haWhole.size(), 2, {}},
      {"ha cut after the first entry", "c.ha", haWhole, haBoundary, 1, {msg::ReadError}},
      {"rar 3 whole", "w.rar", rar3Whole, rar3Whole.size(), 2, {}},
      {"rar 3 without its end block", "n.rar", rar3NoEnd, rar3NoEnd.size(), 2, {msg::ReadError}},
      {"rar 3 cut after the first entry", "c.rar", rar3Whole, rar3Boundary, 1, {msg::ReadError}},
      {"rar 2 ends without an end block", "o.rar", rar2NoEnd, rar2NoEnd.size(), 2, {}},
  };
  for (const Case& c : cases) {
    WriteFile(dir / c.file, Bytes(c.bytes.substr(0, c.cut)));
    Listing l = List(dir / c.file);
    EXPECT_EQ(l.rows.size(), c.rows) << c.what;
    EXPECT_EQ(l.errors, c.errors) << c.what;
    EXPECT_EQ(l.deactivations, 1) << c.what;
  }
}

}  // namespace

}  // namespace engine_tests::lister_formats2
