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

using namespace engine;
using namespace lister_test;

namespace {

std::vector<char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Writes a sample archive into dir under its format's extension.
std::string WriteSample(const TempDir& dir, const std::string& format, const std::string& name = "") {
  const std::string path = dir / (name.empty() ? "sample." + format : name);
  WriteFile(path, Bytes(testbuild::SampleArchive(format)));
  return path;
}

// `lsar -L` entries as key/value maps (first-level keys only).
std::vector<std::map<std::string, std::string>> LsarEntries(const std::string& path) {
  std::vector<std::map<std::string, std::string>> out;
  std::istringstream in(Run("TZ=UTC lsar -L " + Quote(path) + " 2>/dev/null"));
  std::string line;
  std::getline(in, line);  // "file: format"
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      out.emplace_back();
      continue;
    }
    if (out.empty() || line.size() < 3 || line[2] == ' ') continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto value = line.find_first_not_of(' ', colon + 1);
    out.back()[line.substr(2, colon - 2)] = value == std::string::npos ? "" : line.substr(value);
  }
  return out;
}

bool HaveTool(const std::string& tool) { return !Run("command -v " + tool).empty(); }

// Size in bytes from lsar's "14 bytes" or "13.9 KB (13893 bytes)".
int64_t LsarSize(const std::string& v) {
  const auto paren = v.find('(');
  return std::stoll(paren == std::string::npos ? v : v.substr(paren + 1));
}

// The CRC that lsar shows under a format-specific key.
uint32_t LsarCrc(const std::map<std::string, std::string>& e) {
  for (const auto& [key, value] : e)
    if (key.size() > 5 && (key.ends_with("CRC16") || key.ends_with("CRC32"))) return std::stoul(value, nullptr, 16);
  return 0;
}

bool LsarIsFolder(const std::map<std::string, std::string>& e) {
  auto it = e.find("Is a directory");
  return it != e.end() && it->second == "Yes";
}

// Compares our rows with lsar's, field by field; packed sizes only where the format keeps them.
void ExpectSameAsLsar(const std::string& path, const Listing& l, bool comparePacked) {
  std::vector<std::map<std::string, std::string>> entries;
  for (auto& e : LsarEntries(path))
    if (!LsarIsFolder(e)) entries.push_back(e);
  ASSERT_EQ(l.rows.size(), entries.size()) << path;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    const Row& r = l.rows[i];
    EXPECT_EQ(r.name, e.at("Name")) << path;
    EXPECT_EQ(r.unpacked, LsarSize(e.at("Size"))) << path << " " << r.name;
    EXPECT_EQ(r.date, e.at("Last modified").substr(0, 19)) << path << " " << r.name;
    if (comparePacked) {
      EXPECT_EQ(r.packed, LsarSize(e.at("Compressed size"))) << path << " " << r.name;
      EXPECT_EQ(r.crc, LsarCrc(e)) << path << " " << r.name;
    }
    if (e.count("Comment")) {
      EXPECT_EQ(r.comment, e.at("Comment")) << path << " " << r.name;
    }
  }
}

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

// Every header level jlha writes (level 2 is its default).
TEST(ListFormats2, LhaFixturesAgreeWithLsar) {
  if (!HaveTool("lsar")) FAIL() << "lsar not installed";
  UseUtc();
  const auto archives = Fixtures("lzh");
  if (archives.empty()) FAIL() << "no lzh fixtures";
  static const std::map<std::string, std::string> kMethods = {
      {"-lh0-", "Stored"}, {"-lh1-", "Frozen-1"}, {"-lh5-", "Frozen-5"}, {"-lh6-", "Unknown"}, {"-lh7-", "Unknown"}};
  for (const std::string& path : archives) {
    const auto entries = LsarEntries(path);
    Listing l = List(path);
    EXPECT_TRUE(l.errors.empty()) << path;
    ExpectSameAsLsar(path, l, true);
    size_t i = 0;
    for (const auto& e : entries) {
      if (LsarIsFolder(e) || i >= l.rows.size()) continue;
      auto m = kMethods.find(e.at("Compression type"));
      if (m != kMethods.end()) {
        EXPECT_EQ(l.rows[i].method, m->second) << path << " " << l.rows[i].name;
      }
      ++i;
    }
  }
}

// `arcprobe list` prints what the lister reports (so its output can be compared with the peers).
TEST(ListFormats2, ArcprobePrintsTheListing) {
  UseUtc();
  TempDir dir;
  std::vector<std::string> paths;
  for (const std::string f : {"bh", "ha", "lha", "rar4", "zoo", "cab"}) paths.push_back(WriteSample(dir, f));
  for (const std::string format : {"lzh", "cab"})
    for (const std::string& p : Fixtures(format)) paths.push_back(p);
  for (const std::string& path : paths) {
    Listing l = List(path);
    if (!l.errors.empty()) continue;
    std::string expected;
    for (const Row& r : l.rows) {
      char crc[9];
      std::snprintf(crc, sizeof crc, "%08x", r.crc);
      expected += r.name + "\t" + std::to_string(r.unpacked) + "\t" + std::to_string(r.packed) + "\t" + r.method +
                  "\t" + crc + "\t" + r.date + "\n";
    }
    EXPECT_EQ(lister_test::Run("TZ=UTC " + Quote(PARCELON_ARCPROBE) + " list " + Quote(path)), expected) << path;
  }
}

// Cabinet rows as `cabextract -l` prints them: size, date, name.
TEST(ListFormats2, CabFixturesAgreeWithCabextract) {
  if (!HaveTool("cabextract")) FAIL() << "cabextract not installed";
  UseUtc();
  const auto archives = Fixtures("cab");
  if (archives.empty()) FAIL() << "no cab fixtures";
  for (const std::string& path : archives) {
    Listing l = List(path);
    EXPECT_TRUE(l.errors.empty()) << path;
    std::istringstream in(lister_test::Run("TZ=UTC cabextract -l " + Quote(path) + " 2>/dev/null"));
    std::string line;
    size_t i = 0;
    while (std::getline(in, line)) {
      const auto bar1 = line.find(" | "), bar2 = line.rfind(" | ");
      if (bar1 == std::string::npos || bar1 == bar2 || line.find("File size") != std::string::npos) continue;
      ASSERT_LT(i, l.rows.size()) << path;
      const Row& r = l.rows[i++];
      const std::string d = line.substr(bar1 + 3, 19);  // dd.mm.yyyy hh:mm:ss
      EXPECT_EQ(r.unpacked, std::stoll(line.substr(0, bar1))) << path;
      EXPECT_EQ(r.packed, r.unpacked) << path;
      EXPECT_EQ(r.date, d.substr(6, 4) + "-" + d.substr(3, 2) + "-" + d.substr(0, 2) + d.substr(10)) << path;
      EXPECT_EQ(r.name, line.substr(bar2 + 3)) << path;
      EXPECT_EQ(r.method, path.find("mszip") != std::string::npos ? "MSZIP" : "Stored") << path;
    }
    EXPECT_EQ(i, l.rows.size()) << path;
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
    std::filesystem::create_directories(top.path / "cabs" / "sub");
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
  std::filesystem::remove(dir.path / "span2.cab");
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

// Every cut of an archive ends its walk with an error or a shorter listing, except where the
// format lets an archive end without its end mark (RAR before 3, LHA without the end byte).
// Deterministic byte flips must end every walk (the sanitizer build checks the reads).
TEST(ListFormats2, TruncatedAndFlippedCopies) {
  TempDir dir;
  struct Source {
    std::string name;
    std::string bytes;
    size_t optionalTail;  // bytes of an end mark that may be missing
    size_t positions = 60;  // cuts and flips tried
  };
  std::vector<Source> sources;
  for (const std::string f : {"bh", "ha", "lha", "rar4", "zoo", "cab"})
    sources.push_back({f, testbuild::SampleArchive(f), f == "rar4" ? 7u : f == "lha" ? 1u : 0u});
  for (const std::string& path : Fixtures("lzh")) {
    const auto v = ReadFile(path);
    sources.push_back({path, std::string(v.begin(), v.end()), 1, 20});
  }
  for (const std::string& path : Fixtures("cab")) {
    const auto v = ReadFile(path);
    sources.push_back({path, std::string(v.begin(), v.end()), 0, 20});
  }
  for (const Source& s : sources) {
    const std::string ext = s.name.size() <= 4 ? s.name : s.name.substr(s.name.rfind('.') + 1);
    const std::string copy = dir / ("copy." + ext);
    WriteFile(copy, Bytes(s.bytes));
    const Listing whole = List(copy);
    if (!whole.errors.empty()) continue;  // refused as a whole
    const size_t full = whole.rows.size();
    ASSERT_GT(full, 0u) << s.name;
    const size_t step = std::max<size_t>(1, s.bytes.size() / s.positions);
    std::vector<Damage> damages;
    for (size_t len = 6; len < s.bytes.size(); len += step)
      if (len != s.bytes.size() - s.optionalTail) damages.push_back({len, 0});
    for (size_t at = 0; at < s.bytes.size(); at += step)
      for (uint8_t x : {0xFF, 0x01}) damages.push_back({at, x});
    ListDamagedCopies(copy, Bytes(s.bytes), damages, [&](const Listing& l, const Damage& d) {
      if (d.IsCut()) {
        EXPECT_TRUE(!l.errors.empty() || l.rows.size() < full);
      }
    });
  }
}

}  // namespace
