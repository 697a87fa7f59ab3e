// Names that are not UTF-8 are read as the system that made the entry wrote them. Entries made
// on a Unix-like system (zip, arj and tar on Linux, our LHA writer) are listed as Latin-1 and
// come back from extraction under their own bytes, as the peers give them back; DOS-made ones
// are code page 437, listed and written as UTF-8. BH names no system: our writer stores such a
// name in code page 437, so it comes back under the name the folder list showed.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/stored_name.h"
#include "engine/crc.h"
#include "engine/formats/bh/blak_hole.h"
#include "engine/formats/lha/comp_lha.h"
#include "tests/builders/lha_builder.h"
#include "tests/engine/bh_write_support.h"
#include "tests/engine/lister_support.h"
#include "tests/engine/lzh_test_support.h"

namespace engine_tests::name_origins {

using namespace engine;
namespace fs = std::filesystem;
using lzh_test::ReadBytes;
using lzh_test::Sh;
using lzh_test::TempDir;
using lzh_test::Tree;
using lzh_test::WriteBytes;

namespace {

const std::string kLatin1 = "caf\xE9.txt";   // "café.txt" in Latin-1
const std::string kUtf8 = "caf\xC3\xA9.txt";  // the same text in UTF-8, beside it
// The bytes from `from` to `to` in a name.
std::string HighBytes(int from, int to) {
  std::string s = "hi-";
  for (int c = from; c <= to; ++c) s += static_cast<char>(c);
  return s + ".txt";
}
const std::string kHigh = HighBytes(0x80, 0xFF);
// The same bytes in two names: the UTF-8 of a name's Latin-1 reading must fit in 255 bytes.
const std::string kHighLow = HighBytes(0x80, 0xBF), kHighUp = HighBytes(0xC0, 0xFF);

std::string Latin1(const std::string& bytes) { return StoredNameText(bytes, NameCodePage::Latin1); }

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<std::string> ListedNames(const std::string& archive) {
  std::vector<std::string> names;
  const lister_test::Listing l = lister_test::List(archive);
  EXPECT_TRUE(l.errors.empty()) << archive;
  for (const auto& row : l.rows) names.push_back(row.name);
  return Sorted(names);
}

// The engine's driver extracts into `out` (made fresh).
bool ArcprobeExtract(const fs::path& archive, const fs::path& out) {
  fs::remove_all(out);
  fs::create_directories(out);
  return Sh(out, std::string(PARCELON_ARCPROBE) + " extract '" + archive.string() + "' .");
}

void WriteSources(const fs::path& src, const std::vector<std::string>& names) {
  fs::create_directories(src);
  for (const std::string& n : names) WriteBytes(src / n, {'d', static_cast<uint8_t>(n.size())});
}

void WriteLha(const fs::path& archive, const fs::path& src, TCompLHAArchiveType type) {
  TCompLHA writer;
  writer.ArchiveName = archive.string();
  writer.ArchiveType = type;
  for (const auto& e : fs::directory_iterator(src)) writer.FilesToProcess.push_back(e.path().string());
  writer.CompressFiles();
}

// Marks every ZIP central header as made on `host` (the high byte of "version made by").
void SetZipHost(const fs::path& archive, uint8_t host) {
  std::vector<uint8_t> b = ReadBytes(archive);
  for (size_t i = 0; i + 46 <= b.size(); ++i)
    if (b[i] == 'P' && b[i + 1] == 'K' && b[i + 2] == 1 && b[i + 3] == 2) b[i + 5] = host;
  WriteBytes(archive, b);
}

// Marks every ARJ header as made on `host` and writes its CRC-32 again. A basic header is the
// id 60 EA, its 16-bit size, the header bytes (host at offset 3), their CRC-32 and the chain of
// extended headers (an empty one here: a 16-bit 0); the entry's data follows.
void SetArjHost(const fs::path& archive, uint8_t host) {
  std::vector<uint8_t> b = ReadBytes(archive);
  size_t at = 0;
  for (bool main = true;; main = false) {
    ASSERT_TRUE(at + 4 <= b.size() && b[at] == 0x60 && b[at + 1] == 0xEA);
    const size_t size = b[at + 2] | b[at + 3] << 8;
    if (size == 0) break;
    uint8_t* header = &b[at + 4];
    header[3] = host;
    const uint32_t crc = Crc32Of(header, size);
    for (int k = 0; k < 4; ++k) header[size + k] = static_cast<uint8_t>(crc >> (8 * k));
    ASSERT_EQ(b[at + 4 + size + 4] | b[at + 4 + size + 5] << 8, 0) << "no extended header";
    const size_t packed = main ? 0 : (header[12] | header[13] << 8 | header[14] << 16 | uint32_t{header[15]} << 24);
    at += 4 + size + 4 + 2 + packed;
  }
  WriteBytes(archive, b);
}

}  // namespace

TEST(NameOrigins, ShownAndWrittenByTheSystemThatMadeTheName) {
  const struct {
    std::string bytes;
    NameCodePage page;
    std::string shown, written;
  } cases[] = {
      {kLatin1, NameCodePage::Latin1, kUtf8, kLatin1},
      {kLatin1, NameCodePage::Cp437, "caf\xCE\x98.txt", "caf\xCE\x98.txt"},  // "cafΘ.txt"
      {"r\x82sum\x82.txt", NameCodePage::Cp437, "r\xC3\xA9sum\xC3\xA9.txt", "r\xC3\xA9sum\xC3\xA9.txt"},
      {kUtf8, NameCodePage::Latin1, kUtf8, kUtf8},
      {kUtf8, NameCodePage::Cp437, kUtf8, kUtf8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoredNameText(c.bytes, c.page), c.shown) << c.shown;
    EXPECT_EQ(StoredNameOutput(c.bytes, c.page), c.written) << c.shown;
  }
  // The systems: ZIP's MS-DOS, OS/2, NTFS and VFAT, ARJ's MS-DOS, OS/2 and Windows are DOS-made;
  // Unix, Mac OS X and the rest keep their bytes, as does a name ZIP flags as UTF-8.
  for (uint16_t host : {0, 6, 11, 14}) EXPECT_EQ(ZipNamePage(host << 8 | 20, 0), NameCodePage::Cp437) << host;
  for (uint16_t host : {3, 19, 1}) EXPECT_EQ(ZipNamePage(host << 8 | 30, 0), NameCodePage::Latin1) << host;
  EXPECT_EQ(ZipNamePage(20, 1 << 11), NameCodePage::Latin1);
  for (uint8_t host : {0, 5, 10, 11}) EXPECT_EQ(ArjNamePage(host), NameCodePage::Cp437) << int{host};
  for (uint8_t host : {2, 8, 3}) EXPECT_EQ(ArjNamePage(host), NameCodePage::Latin1) << int{host};
  // A name for a DOS reader: code page 437 where every character has a form there.
  EXPECT_EQ(Cp437StoredName(kLatin1), "caf\x82.txt");
  EXPECT_EQ(Cp437StoredName("\xC4\xD6\xDC\xE4\xF6\xFC\xDF"), "\x8E\x99\x9A\x84\x94\x81\xE1");
  EXPECT_EQ(Cp437StoredName("\xC0-\xE9"), "\xC3\x80-\xC3\xA9") << "no form for À: the UTF-8 of the reading";
  EXPECT_EQ(Cp437StoredName(kUtf8), kUtf8);
}

// Archives made on a Unix-like system of files whose names are Latin-1, every high byte, and the
// UTF-8 spelling of the same text: two rows that read alike, each extracted under its own bytes,
// by the engine and by the archive's peer alike.
TEST(NameOrigins, UnixMadeNamesComeBackUnderTheirOwnBytes) {
  TempDir dir;
  const fs::path src = dir.path() / "src";
  WriteSources(src, {kLatin1, kUtf8, kHigh});
  const struct {
    const char* what;
    const char* archive;
    std::function<void(const fs::path&)> make;
    const char* peer;  // run in the peer's output folder; %s is the archive
  } cases[] = {
      {"zip on Linux", "a.zip", [&](const fs::path& a) { ASSERT_TRUE(Sh(src, "zip -q '" + a.string() + "' *")); },
       "7zz x -bd -bso0 '%s'"},
      {"arj on Linux", "a.arj", [&](const fs::path& a) { ASSERT_TRUE(Sh(src, "arj a -y '" + a.string() + "' *")); },
       "arj x -y '%s'"},
      {"tar", "a.tar", [&](const fs::path& a) { ASSERT_TRUE(Sh(src, "tar -cf '" + a.string() + "' *")); },
       "tar -xf '%s'"},
      {"our LHA writer, level 0", "a0.lzh", [&](const fs::path& a) { WriteLha(a, src, TCompLHAArchiveType::caLHARC); },
       "lhasa xq '%s'"},
      {"our LHA writer, level 1", "a1.lzh", [&](const fs::path& a) { WriteLha(a, src, TCompLHAArchiveType::caLHA); },
       "lhasa xq '%s'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path archive = dir.path() / c.archive;
    c.make(archive);
    ASSERT_TRUE(fs::exists(archive));
    EXPECT_EQ(ListedNames(archive), Sorted({kUtf8, kUtf8, Latin1(kHigh)}));
    ASSERT_TRUE(ArcprobeExtract(archive, dir.path() / "ours"));
    EXPECT_TRUE(lzh_test::SameTree(dir.path() / "ours", src)) << "names and bytes as they were";
    const fs::path peer = dir.path() / "peer";
    fs::remove_all(peer);
    fs::create_directories(peer);
    std::string cmd = c.peer;
    cmd.replace(cmd.find("%s"), 2, archive.string());
    ASSERT_TRUE(Sh(peer, cmd)) << cmd;
    EXPECT_EQ(Tree(dir.path() / "ours"), Tree(peer)) << cmd;
  }
}

// BH names no system and is read as code page 437: the writer stores a Latin-1 name in that code
// page, so that it is listed and extracted under the reading the folder list shows; a name with
// characters that code page lacks is stored as the UTF-8 of that reading.
TEST(NameOrigins, OurBhComesBackUnderTheShownName) {
  bh_test::Workspace w;
  const std::string umlauts = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF.txt";  // "ÄÖÜäöüß.txt" in Latin-1
  WriteSources(w.src, {kLatin1, kHighLow, kHighUp, umlauts});
  TBlakHole bh;
  w.Setup(bh, {"*.*"});
  EXPECT_EQ(w.Run(bh), std::vector<int>{});
  const bh_test::ReadArchive stored = bh_test::ReadBack(bh_test::ReadFile(w.archive));
  EXPECT_NE(stored.Find("caf\x82.txt"), nullptr) << stored.Names();
  EXPECT_NE(stored.Find("\x8E\x99\x9A\x84\x94\x81\xE1.txt"), nullptr) << stored.Names();
  EXPECT_NE(stored.Find(Latin1(kHighLow)), nullptr) << stored.Names();

  const std::vector<std::string> shown = Sorted({Latin1(kLatin1), Latin1(kHighLow), Latin1(kHighUp), Latin1(umlauts)});
  EXPECT_EQ(ListedNames(w.archive), shown);
  const fs::path out = w.dir.path() / "ours";
  ASSERT_TRUE(ArcprobeExtract(w.archive, out));
  EXPECT_EQ(Tree(out), shown);

  // The extracted files are those entries' files: added again they are no new entries, and the
  // writer's own listing names them by the files extraction wrote.
  TBlakHole again;
  w.Setup(again, {"*.*"});
  again.SetDefaultDir(out.string());
  EXPECT_EQ(w.Run(again), std::vector<int>{});
  EXPECT_EQ(bh_test::ReadBack(bh_test::ReadFile(w.archive)).entries.size(), 4u)
      << bh_test::ReadBack(bh_test::ReadFile(w.archive)).Names();
  std::vector<std::string> own;
  TBlakHole lister;
  lister.SetArchiveFile(w.archive);
  lister.OnRead = [&](TAwkMain*, int) { own.push_back(lister.FileName); };
  lister.ListArchive();
  EXPECT_EQ(Sorted(own), shown);
}

// DOS-made entries keep code page 437 however their bytes read: the listing and the file written
// are the UTF-8 of that code page (ARJ listed and extracted them differently before).
TEST(NameOrigins, DosMadeNamesKeepTheirCodePage) {
  TempDir dir;
  const fs::path src = dir.path() / "src";
  const std::string resume = "r\x82sum\x82.txt";
  WriteSources(src, {kLatin1, resume});
  const struct {
    const char* what;
    const char* archive;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"zip, made on MS-DOS", "dos.zip",
       [&](const fs::path& a) {
         ASSERT_TRUE(Sh(src, "zip -q '" + a.string() + "' *"));
         SetZipHost(a, 0);
       }},
      {"zip, made on NTFS", "ntfs.zip",
       [&](const fs::path& a) {
         ASSERT_TRUE(Sh(src, "zip -q '" + a.string() + "' *"));
         SetZipHost(a, 11);
       }},
      {"arj, made on MS-DOS", "dos.arj",
       [&](const fs::path& a) {
         ASSERT_TRUE(Sh(src, "arj a -y '" + a.string() + "' *"));
         SetArjHost(a, 0);
         ASSERT_TRUE(Sh(dir.path(), "arj t '" + a.string() + "'")) << "arj takes the headers";
       }},
  };
  const std::vector<std::string> cp437 = Sorted({"caf\xCE\x98.txt", "r\xC3\xA9sum\xC3\xA9.txt"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path archive = dir.path() / c.archive;
    c.make(archive);
    EXPECT_EQ(ListedNames(archive), cp437);
    const fs::path out = dir.path() / "ours";
    ASSERT_TRUE(ArcprobeExtract(archive, out));
    EXPECT_EQ(Tree(out), cp437);
  }
}

// Entries the LHA writer copies into the archive it rewrites keep the system that made them, and
// so the reading of their names: a DOS-made 'M' entry stays code page 437, jlha's entry (id 0)
// stays Latin-1.
TEST(NameOrigins, RewrittenLhaEntriesKeepTheirSystem) {
  TempDir dir;
  const fs::path src = dir.path() / "src";
  WriteSources(src, {kUtf8});
  ASSERT_TRUE(Sh(src, "jlha a1q ../jlha.lzh " + kUtf8)) << "jlha";
  const std::vector<uint8_t> jlha = ReadBytes(dir.path() / "jlha.lzh");
  ASSERT_NE(std::string(jlha.begin(), jlha.end()).find(kLatin1), std::string::npos)
      << "jlha no longer stores Latin-1 names";
  testbuild::LhaEntry dos;
  dos.name = "CAF\x90.TXT";
  dos.data = "d";
  dos.crc = lzh_test::Crc16({dos.data.begin(), dos.data.end()});
  const std::string built = testbuild::BuildLha({dos});
  WriteBytes(dir.path() / "dos.lzh", {built.begin(), built.end()});
  WriteSources(dir.path() / "more", {"added.txt"});
  const struct {
    const char* archive;
    std::string listed;
  } cases[] = {{"jlha.lzh", kUtf8}, {"dos.lzh", "CAF\xC3\x89.TXT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    ASSERT_EQ(ListedNames(dir / c.archive), std::vector<std::string>{c.listed});
    TCompLHA writer;
    writer.ArchiveName = dir / c.archive;
    writer.ArchiveType = TCompLHAArchiveType::caLHA;
    writer.FilesToProcess = {dir / "more/added.txt"};
    writer.CompressFiles();
    EXPECT_EQ(ListedNames(dir / c.archive), Sorted({c.listed, "added.txt"}));
  }
}

}  // namespace engine_tests::name_origins
