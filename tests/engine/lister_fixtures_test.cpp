// Listings of the archives the peer tools made (the fixtures) against the peers' own listings,
// and their truncated and flipped copies.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "engine/messages.h"
#include "tests/builders/sample_archives.h"
#include "tests/engine/fixture_archives.h"
#include "tests/engine/lister_support.h"
#include "tests/engine/peer_listings.h"

using namespace engine;
using namespace lister_test;
namespace fs = std::filesystem;

TEST(ListArj, AgreesWithArjAndLsar) {
  UseUtc();
  auto arjs = Fixtures("arj");
  if (arjs.empty()) FAIL() << "no arj fixtures";
  for (const auto& arj : arjs) {
    SCOPED_TRACE(arj);
    Listing ours = List(arj);
    EXPECT_TRUE(ours.errors.empty());
    auto peer = ArjRows(arj);
    // lsar also lists arj's folder entries: its CRCs are found by name.
    std::map<std::string, uint32_t> lsarCrc;
    for (const Row& r : LsarRows(arj)) lsarCrc[r.name] = r.crc;
    ASSERT_EQ(ours.rows.size(), peer.size());
    for (size_t i = 0; i < peer.size(); ++i) {
      SCOPED_TRACE(peer[i].name);
      EXPECT_EQ(ours.rows[i].name, peer[i].name);
      EXPECT_EQ(ours.rows[i].unpacked, peer[i].unpacked);
      EXPECT_EQ(ours.rows[i].packed, peer[i].packed);
      EXPECT_EQ(ours.rows[i].methodCode, peer[i].methodCode);
      EXPECT_EQ(ours.rows[i].date, peer[i].date);
      // lsar reads the first volume only: a split entry's CRC is that of its last part.
      if (peer[i].comment != "split" && lsarCrc.count(peer[i].name)) {
        EXPECT_EQ(ours.rows[i].crc, lsarCrc[peer[i].name]);
      }
    }
  }
}

TEST(ListArc, AgreesWithNomarchAndLsar) {
  UseUtc();
  auto arcs = Fixtures("arc");
  if (arcs.empty()) FAIL() << "no arc fixtures";
  for (const auto& arc : arcs) {
    SCOPED_TRACE(arc);
    Listing ours = List(arc);
    if (ours.type == TArcType::Unknown) {
      // Only a first entry crunched or squashed (ARC) or crushed or distilled (PAK) is known.
      EXPECT_EQ(ours.errors, std::vector<int>{msg::UnknownFileType});
      continue;
    }
    EXPECT_TRUE(ours.errors.empty());
    auto peer = NomarchRows(arc);
    auto lsar = LsarRows(arc);
    ASSERT_EQ(ours.rows.size(), peer.size());
    ASSERT_EQ(lsar.size(), peer.size());
    for (size_t i = 0; i < peer.size(); ++i) {
      SCOPED_TRACE(peer[i].name);
      EXPECT_EQ(ours.rows[i].name, peer[i].name);
      EXPECT_EQ(ours.rows[i].unpacked, peer[i].unpacked);
      EXPECT_EQ(ours.rows[i].packed, peer[i].packed);
      EXPECT_EQ(ours.rows[i].methodCode, peer[i].methodCode);
      EXPECT_EQ(ours.rows[i].crc, peer[i].crc);
      EXPECT_EQ(ours.rows[i].date, lsar[i].date);
    }
  }
}

TEST(ListGzip, AgreesWithGzip) {
  UseUtc();
  auto gzs = Fixtures("gzip");
  if (gzs.empty()) FAIL() << "no gzip fixtures";
  for (const auto& gz : gzs) {
    SCOPED_TRACE(gz);
    Listing ours = List(gz);
    EXPECT_TRUE(ours.errors.empty());
    ASSERT_EQ(ours.rows.size(), 1u);
    // "defla 2d054fe3 Jun 15 10:20   6493   13893  53.5% digits.txt"
    std::istringstream in(Shell("gzip -lvN " + Quote(gz) + " 2>/dev/null | tail -1"));
    std::string method, crc, mon, day, hm, name;
    int64_t compressed, uncompressed;
    std::string ratio;
    in >> method >> crc >> mon >> day >> hm >> compressed >> uncompressed >> ratio;
    std::getline(in, name);
    name = name.substr(name.find_first_not_of(' '));
    const Row& r = ours.rows[0];
    EXPECT_EQ(r.crc, static_cast<uint32_t>(std::stoul(crc, nullptr, 16)));
    EXPECT_EQ(r.unpacked, uncompressed);
    EXPECT_EQ(r.packed, compressed - 8);  // the lister leaves the trailer out
    EXPECT_EQ(r.method, method == "defla" ? "Deflate" : method == "store" ? "Stored" : "?");
    // gzip shows the stored name in the archive's folder; without one, the archive's name less
    // its extension (cut at its last ".").
    const std::string file = ExtractFileName(name);
    if (r.name.find('/') == std::string::npos) {
      EXPECT_EQ(r.name, file);
    } else {
      EXPECT_EQ(r.name, ExtractFilePath(name) + file.substr(0, file.rfind('.')));
    }
    // Of several members gzip mixes the headers' dates; the lister shows the first member's.
    if (r.date.substr(0, 4) != "1970" && gz.find("concat") == std::string::npos) {
      EXPECT_EQ(r.date.substr(11, 5), hm);
    }
  }
}

TEST(ListTar, AgreesWithTar) {
  UseUtc();
  auto tars = Fixtures("tar");
  if (tars.empty()) FAIL() << "no tar fixtures";
  for (const auto& tar : tars) {
    SCOPED_TRACE(tar);
    Listing ours = List(tar);
    if (ours.type != TArcType::TAR) continue;  // compressed tars are listed as their outer format
    EXPECT_TRUE(ours.errors.empty());
    auto peer = TarRows(tar);
    ASSERT_EQ(ours.rows.size(), peer.size());
    for (size_t i = 0; i < peer.size(); ++i) {
      EXPECT_EQ(ours.rows[i].name, peer[i].name);
      EXPECT_EQ(ours.rows[i].unpacked, peer[i].unpacked) << peer[i].name;
      EXPECT_EQ(ours.rows[i].date, peer[i].date) << peer[i].name;
      EXPECT_EQ(ours.rows[i].method, "Stored");
    }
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

TEST(ListZip, AgreesWithZipinfoOnEveryFixture) {
  UseUtc();
  auto zips = Fixtures("zip");
  if (zips.empty()) FAIL() << "no zip fixtures";
  for (const auto& zip : zips) {
    Listing ours = List(zip);
    EXPECT_TRUE(ours.errors.empty()) << zip;
    ExpectSameRows(ours.rows, ZipinfoRows(zip), zip);
  }
}
