// ARJ, ARC/PAK, GZIP and TAR listings against the peers' own listings, and their damaged forms.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "engine/messages.h"
#include "engine/crc.h"
#include "tests/builders/pak_builder.h"
#include "tests/engine/lister_support.h"
#include "tests/engine/peer_listings.h"

namespace engine_tests::lister_formats {

using namespace engine;
using namespace lister_test;
namespace fs = std::filesystem;

namespace {

// A set of three ARJ volumes of test files, made by arj.
struct ArjVolumes {
  TempDir dir;
  std::string first = dir / "set.arj";
  ArjVolumes() {
    // Bytes that do not compress, the same in every run, so the set spans its volumes.
    std::mt19937 noise(60000);
    std::vector<char> bytes(60000);
    for (char& b : bytes) b = static_cast<char>(noise());
    WriteFile(dir / "r.bin", bytes);
    Shell("cd " + Quote(dir.path().string()) +
        " && seq 1 20000 > s.txt && printf hi > h.txt"
        " && arj a -v30K -y -i set.arj r.bin s.txt h.txt >/dev/null 2>&1 && rm r.bin s.txt h.txt");
  }
};

}  // namespace

TEST(ListArj, VolumeSetIsFollowed) {
  ArjVolumes set;
  ASSERT_TRUE(fs::exists(set.dir / "set.a01")) << "arj made no volumes";
  Listing l = List(set.first);
  EXPECT_TRUE(l.errors.empty());
  EXPECT_EQ(Names(l.rows), (std::vector<std::string>{"r.bin", "s.txt", "h.txt"}));
  EXPECT_EQ(l.rows[0].unpacked, 60000);
  EXPECT_EQ(l.rows[1].unpacked, 108894);

  // Volume names are looked up without regard to case.
  for (const char* ext : {"a01", "a02"})
    if (fs::exists(set.dir / (std::string("set.") + ext)))
      fs::rename(set.dir / (std::string("set.") + ext), set.dir / (std::string("SET.") + ext));
  Listing upper = List(set.first);
  EXPECT_TRUE(upper.errors.empty());
  EXPECT_EQ(upper.rows.size(), 3u);

  // A later volume cut short: the error names that volume by its number.
  const auto secondVolume = ReadFile(set.dir / "SET.a01");
  WriteFile(set.dir / "SET.a01", std::vector<char>(secondVolume.begin(), secondVolume.begin() + 20));
  std::vector<std::string> volumes;
  Listing cut = List(set.first, "*.*", [&](TAwkMain*, const std::string&, const std::string& vol, int) {
    volumes.push_back(vol);
  });
  EXPECT_FALSE(cut.errors.empty());
  EXPECT_EQ(volumes, std::vector<std::string>(cut.errors.size(), "1"));
  WriteFile(set.dir / "SET.a01", secondVolume);

  // A missing volume: the warning lets the owner provide it ...
  fs::rename(set.dir / "SET.a01", set.dir / "elsewhere");
  Listing provided = List(set.first, "*.*", [&](TAwkMain*, const std::string&, const std::string&, int id) {
    if (id == msg::NextVolume) fs::rename(set.dir / "elsewhere", set.dir / "SET.a01");
  });
  EXPECT_EQ(provided.errors, std::vector<int>{msg::NextVolume});
  EXPECT_EQ(provided.rows.size(), 3u);

  // ... else the walk fails.
  fs::remove(set.dir / "SET.a01");
  std::vector<std::string> asked;
  Listing missing = List(set.first, "*.*", [&](TAwkMain*, const std::string& fn, const std::string& vol, int id) {
    if (id == msg::NextVolume) asked.push_back(ExtractFileName(fn) + "/" + vol);
  });
  EXPECT_EQ(missing.errors, (std::vector<int>{msg::NextVolume, msg::FileNotFound}));
  EXPECT_EQ(asked, std::vector<std::string>{"set.A01/1"});
  EXPECT_TRUE(missing.rows.empty());
  EXPECT_EQ(missing.deactivations, 1);
}

// Folder entries (arj -a1 stores them) are no rows; the files below them are.
TEST(ListArj, FolderEntriesAreNoRows) {
  TempDir dir;
  Shell("cd " + Quote(dir.path().string()) + " && mkdir -p src/empty src/docs && seq 1 50 > src/docs/a.txt"
      " && cd src && arj a -r -a1 -y ../f.arj '*' >/dev/null 2>&1");
  Listing l = List(dir / "f.arj");
  EXPECT_TRUE(l.errors.empty());
  EXPECT_EQ(Names(l.rows), std::vector<std::string>{"docs/a.txt"});
  // arj itself shows the folders as entries of their own.
  const std::string peer = Shell("arj l " + Quote(dir / "f.arj"));
  EXPECT_NE(peer.find("empty"), std::string::npos) << peer;
}

TEST(ListArj, DamagedHeaders) {
  TempDir dir;
  Shell("cd " + Quote(dir.path().string()) + " && seq 1 100 > a.txt && seq 1 200 > b.txt && arj a -y -i t.arj a.txt b.txt >/dev/null 2>&1");
  const auto good = ReadFile(dir / "t.arj");
  ASSERT_FALSE(good.empty());
  std::string s(good.begin(), good.end());
  const size_t second = s.find("b.txt") - 4 - 46;  // the second local header (first header size 46)
  ASSERT_EQ(static_cast<uint8_t>(s[second]), 0x60);
  struct Case {
    const char* what;
    size_t at;
    char value;
    size_t rows;
    int error;
  } cases[] = {
      {"name byte (header CRC)", s.find("b.txt"), 'c', 1, msg::HeaderCrcError},
      {"header id", second, 0x61, 1, msg::HeaderIdError},
      {"end mark", good.size() - 2, 0x01, 2, msg::ReadError},
  };
  for (const auto& c : cases) {
    auto b = good;
    b[c.at] = c.value;
    WriteFile(dir / "bad.arj", b);
    Listing l = List(dir / "bad.arj");
    EXPECT_EQ(l.rows.size(), c.rows) << c.what;
    EXPECT_EQ(l.errors, std::vector<int>{c.error}) << c.what;
  }
}

TEST(ListArc, PakMethodsAndTheOldStoredHeader) {
  TempDir dir;
  std::string pak = testbuild::BuildPak({{"CRUSHED.TXT", std::string(50, 'c'), 10, 0x52AF5000, 200, 0x1234},
                                         {"DISTILL.TXT", std::string(30, 'd'), 11, 0x52AF5000, 90, 0x4321}});
  WriteFile(dir / "t.pak", std::vector<char>(pak.begin(), pak.end()));
  Listing l = List(dir / "t.pak");
  EXPECT_TRUE(l.errors.empty());
  ASSERT_EQ(l.rows.size(), 2u);
  EXPECT_EQ(l.rows[0].method, "Crushed");
  EXPECT_EQ(l.rows[1].method, "Distill");
  EXPECT_EQ(l.rows[0].unpacked, 200);
  EXPECT_EQ(l.rows[0].ratio, 75);
  EXPECT_EQ(l.rows[1].crc, 0x4321u);
  EXPECT_EQ(l.rows[0].date, "2021-05-15 10:00:00");

  // Method 1 headers are 25 bytes (no original size): a crunched entry, then such an entry and
  // one more after it.
  std::string arc = testbuild::BuildPak({{"NEW.TXT", "new data", 8, 0x52AF5000, 20, std::nullopt},
                                         {"OLD.TXT", "old data", 1, 0x52AF5000, std::nullopt, std::nullopt},
                                         {"LAST.TXT", "last", 8, 0x52AF5000, 9, std::nullopt}});
  arc.erase(29 + 8 + 25, 4);  // the builder writes 29 bytes for every method
  WriteFile(dir / "old.arc", std::vector<char>(arc.begin(), arc.end()));
  Listing old = List(dir / "old.arc");
  EXPECT_TRUE(old.errors.empty());
  EXPECT_EQ(Names(old.rows), (std::vector<std::string>{"NEW.TXT", "OLD.TXT", "LAST.TXT"}));
  ASSERT_EQ(old.rows.size(), 3u);
  EXPECT_EQ(old.rows[1].unpacked, 8);
  EXPECT_EQ(old.rows[2].unpacked, 9);
}

// A gzip file cut short ends in compressed data where its trailer should be: the size read
// there is more than deflate can make of the data before it. gzip -t agrees that each is cut.
// (Cut within its last bytes, a file may keep a size that passes: the lister does not inflate.)
TEST(ListGzip, CutFilesAreErrors) {
  TempDir dir;
  const std::string d = Quote(dir.path().string());
  // "noise" is compressed data itself: it hardly shrinks again.
  Shell("cd " + d + " && seq 1 20000 > digits && seq 1 9000 | gzip -9 -n > noise"
      " && gzip -c noise > noise.gz && gzip -c digits > digits.gz");
  for (const std::string name : {"noise.gz", "digits.gz"}) {
    const std::vector<char> whole = ReadFile(dir / name);
    ASSERT_GT(whole.size(), 1000u) << name;
    EXPECT_TRUE(List(dir / name).errors.empty()) << name;
    std::vector<size_t> lengths;
    for (size_t i = 1; i < 10; ++i) lengths.push_back(whole.size() * i / 10);
    const std::string copy = dir / ("cut-" + name);
    ListDamagedCopies(copy, whole, Cuts(lengths), [&](const Listing& l, const Damage&) {
      EXPECT_NE(std::system(("gzip -t " + Quote(copy) + " 2>/dev/null").c_str()), 0);
      EXPECT_EQ(l.errors, std::vector<int>{msg::ReadError});
      EXPECT_TRUE(l.rows.empty());
    });
  }
}

TEST(ListGzip, NamesDatesAndOtherSignatures) {
  TempDir dir;
  const std::string d = Quote(dir.path().string());
  Shell("cd " + d + " && seq 1 3000 > digits.txt && touch -d '2021-06-15 10:20:30' digits.txt"
      " && gzip -c digits.txt > named.gz && gzip -n -c digits.txt > x.txt.gz && compress -c digits.txt > d.txt.Z");
  UseUtc();
  Listing named = List(dir / "named.gz");
  ASSERT_EQ(named.rows.size(), 1u);
  EXPECT_EQ(named.rows[0].name, "digits.txt");
  EXPECT_EQ(named.rows[0].date, "2021-06-15 10:20:30");
  EXPECT_EQ(named.rows[0].crc, Crc32Of(ReadFile(dir / "digits.txt").data(), 13893));

  // No stored name: the archive's own path up to the last "." of its name, as gzip -d names it.
  Listing bare = List(dir / "x.txt.gz");
  ASSERT_EQ(bare.rows.size(), 1u);
  EXPECT_EQ(bare.rows[0].name, (dir / "x.txt"));
  // Every entry goes out, whatever FileSpec says.
  EXPECT_EQ(List(dir / "x.txt.gz", "*.zip").rows.size(), 1u);

  Listing z = List(dir / "d.txt.Z");
  ASSERT_EQ(z.rows.size(), 1u);
  EXPECT_EQ(z.rows[0].method, "Compress");
  EXPECT_EQ(z.rows[0].packed, static_cast<int64_t>(fs::file_size(dir / "d.txt.Z")) - 8);
  EXPECT_EQ(z.rows[0].name, dir / "d.txt");
}

TEST(ListTar, FormatsNamesAndDamage) {
  UseUtc();
  TempDir dir;
  const std::string longDir = "a_rather_long_folder_name_for_testing_tar_headers_with_prefix_fields";
  const std::string longName = "and_a_file_name_that_pushes_the_path_well_beyond_one_hundred_bytes.txt";
  Shell("cd " + Quote(dir.path().string()) + " && mkdir -p src/" + longDir + " && cd src && printf hi > hello.txt" +
      " && seq 1 999 > " + longDir + "/" + longName + " && ln -s hello.txt link && ln hello.txt hard.txt" +
      " && for f in ustar gnu pax; do tar --format=$f -cf ../$f.tar hello.txt link hard.txt " + longDir +
      " >/dev/null 2>&1; done");
  for (const char* format : {"ustar", "gnu", "pax"}) {
    const std::string tar = dir / (std::string(format) + ".tar");
    Listing l = List(tar);
    SCOPED_TRACE(format);
    EXPECT_TRUE(l.errors.empty());
    EXPECT_EQ(Names(l.rows), Names(TarRows(tar)));
    // The symbolic link and the folder are no rows.
    EXPECT_EQ(Names(l.rows), (std::vector<std::string>{"hello.txt", "hard.txt", longDir + "/" + longName}));
    ASSERT_EQ(l.rows.size(), 3u);
    EXPECT_EQ(l.rows[2].unpacked, 3888);
  }

  const auto good = ReadFile(dir / "gnu.tar");
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
    int error;
  } cases[] = {
      {"checksum", 512 * 2 + 10, "X", msg::HeaderCrcError},
      {"size past the end", 124, "77777777777", msg::ReadError},
      {"cut inside the last entry's data", 0, "", msg::ReadError},
      {"cut inside a header", 0, "", msg::ReadError},
  };
  for (const auto& c : cases) {
    auto b = good;
    std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(c.at));
    if (std::string(c.what) == "size past the end") {
      // Keep the header's checksum right so the size itself is what fails.
      unsigned sum = 0;
      for (int i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<uint8_t>(b[i]);
      char field[8];
      std::snprintf(field, sizeof field, "%06o", sum);
      std::copy(field, field + 7, b.begin() + 148);
    }
    if (std::string(c.what) == "cut inside the last entry's data") b.resize(good.size() - 1024 - 2000);
    if (std::string(c.what) == "cut inside a header") b.resize(512 + 100);
    WriteFile(dir / "bad.tar", b);
    Listing l = List(dir / "bad.tar");
    EXPECT_EQ(l.errors, std::vector<int>{c.error}) << c.what;
  }
}

}  // namespace engine_tests::lister_formats
