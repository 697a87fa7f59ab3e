// Names that are not UTF-8 are read in the character set of the system that made them: code
// page 437 for DOS-made entries; TAR and LHA entries made on Unix-like systems are shown as
// Latin-1 and written under their own bytes.
// Damaged LZH data is reported as the CRC failure it amounts to, and leaves no file.
#include <gtest/gtest.h>

#include "engine/core/stored_name.h"
#include "engine/formats/lha/comp_lha.h"
#include "engine/formats/lha/unlha.h"
#include "engine/formats/tar/untar.h"
#include "engine/messages.h"
#include "tests/builders/lha_builder.h"
#include "tests/engine/lister_support.h"
#include "tests/engine/lzh_test_support.h"

namespace engine_tests::stored_name_pages {

using namespace engine;
using namespace lzh_test;

namespace {

const std::string kLatin1Name = "caf\xE9-\xFCn\xEF" "code.txt";  // "café-ünïcode.txt" in Latin-1
const std::string kShownName = "café-ünïcode.txt";

std::vector<std::string> ListedNames(const std::string& archive) {
  std::vector<std::string> names;
  for (const auto& row : lister_test::List(archive).rows) names.push_back(row.name);
  return names;
}

}  // namespace

TEST(StoredNamePages, BytesReadInTheGivenCodePage) {
  const struct {
    std::string bytes;
    NameCodePage page;
    std::string text;
  } cases[] = {
      {kLatin1Name, NameCodePage::Latin1, kShownName},
      {"caf\xE9.txt", NameCodePage::Cp437, "cafΘ.txt"},
      {"CAF\x90.TXT", NameCodePage::Cp437, "CAFÉ.TXT"},
      {"\xFF\xA0", NameCodePage::Latin1, "ÿ\u00A0"},
      // Valid UTF-8 stays as it is in either code page.
      {kShownName, NameCodePage::Latin1, kShownName},
      {kShownName, NameCodePage::Cp437, kShownName},
      {"plain.txt", NameCodePage::Latin1, "plain.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(StoredNameText(c.bytes, c.page), c.text) << c.text;
}

// jlha stores names in Latin-1 under the system id 0 (levels 1 and 2); our writer stores UTF-8;
// a DOS-made entry ('M') is code page 437. The lister shows the names the user gave; the
// extractor writes jlha's under the bytes it stored, as lhasa does.
TEST(StoredNamePages, LhaNamesFollowTheSystemInTheHeader) {
  TempDir dir;
  fs::create_directories(dir.path() / "src");
  WriteBytes(dir.path() / "src" / kShownName, {'x', 'y'});
  WriteBytes(dir.path() / "src/日本語.txt", {'z'});
  for (const char* level : {"a1q", "a2q"}) {
    SCOPED_TRACE(level);
    const std::string archive = std::string("jlha-") + level + ".lzh";
    ASSERT_TRUE(Sh(dir.path() / "src", std::string("jlha ") + level + " ../" + archive + " '" + kShownName + "'")) << "jlha";
    const std::vector<uint8_t> bytes = ReadBytes(dir.path() / archive);
    ASSERT_NE(std::string(bytes.begin(), bytes.end()).find(kLatin1Name), std::string::npos)
        << "jlha no longer stores Latin-1 names";
    EXPECT_EQ(ListedNames(dir / archive), std::vector<std::string>{kShownName});
  }
  // Our writer's entry first (jlha keeps its bytes when it adds to the archive).
  TCompLHA writer;
  writer.ArchiveName = dir / "both.lzh";
  writer.ArchiveType = TCompLHAArchiveType::caLHA;  // level 1: the name as given
  writer.FilesToProcess = {(dir.path() / "src/日本語.txt").string()};
  writer.CompressFiles();
  ASSERT_TRUE(Sh(dir.path() / "src", "jlha a1q ../both.lzh '" + kShownName + "'")) << "jlha";
  EXPECT_EQ(ListedNames(dir / "both.lzh"), (std::vector<std::string>{"日本語.txt", kShownName}));

  TUnLHA x;
  Recorder rec;
  RunExtractor(x, rec, dir / "both.lzh", dir / "out");
  EXPECT_TRUE(rec.codes.empty());
  EXPECT_TRUE(fs::exists(dir.path() / "out" / kLatin1Name));
  EXPECT_TRUE(fs::exists(dir.path() / "out/日本語.txt"));
  fs::create_directories(dir.path() / "peer");
  ASSERT_TRUE(Sh(dir.path() / "peer", "lhasa xq ../both.lzh")) << "lhasa";
  EXPECT_EQ(Tree(dir.path() / "out"), Tree(dir.path() / "peer"));

  testbuild::LhaEntry dos;
  dos.name = "CAF\x90.TXT";
  dos.data = "d";
  dos.crc = Crc16({dos.data.begin(), dos.data.end()});
  const std::string built = testbuild::BuildLha({dos});
  WriteBytes(dir.path() / "dos.lzh", {built.begin(), built.end()});
  EXPECT_EQ(ListedNames(dir / "dos.lzh"), std::vector<std::string>{"CAFÉ.TXT"});
}

TEST(StoredNamePages, TarNamesAreLatin1) {
  TempDir dir;
  fs::create_directories(dir.path() / "src");
  WriteBytes(dir.path() / "src" / kLatin1Name, {'t'});
  ASSERT_TRUE(Sh(dir.path() / "src", "tar --format=ustar -cf ../names.tar *")) << "tar";
  EXPECT_EQ(ListedNames(dir / "names.tar"), std::vector<std::string>{kShownName});
  TUnTAR x;
  Recorder rec;
  RunExtractor(x, rec, dir / "names.tar", dir / "out");
  EXPECT_TRUE(rec.codes.empty());
  EXPECT_TRUE(fs::exists(dir.path() / "out" / kLatin1Name)) << "written under its own bytes, as tar gives it back";
}

// A -lh5- entry whose code table is damaged, and one whose data is cut short, each end with the
// CRC failure (25117) on the output's name; neither leaves a file; the next entry is written.
TEST(StoredNamePages, DamagedLzhDataFailsItsCrcAndLeavesNoFile) {
  TempDir dir;
  WriteBytes(dir.path() / "first.txt", SourceText(30000));
  WriteBytes(dir.path() / "second.txt", SourceText(20000));
  ASSERT_TRUE(Sh(dir.path(), "jlha a1o5q two.lzh first.txt second.txt")) << "jlha";
  std::vector<uint8_t> bytes = ReadBytes(dir.path() / "two.lzh");
  // Level 1: the header's bytes from offset 2 end with the first extended header's size; the
  // data follows the chain of extended headers.
  auto get16 = [&](size_t at) { return static_cast<size_t>(bytes[at] | bytes[at + 1] << 8); };
  size_t dataAt = 2 + bytes[0];
  for (size_t size = get16(dataAt - 2); size != 0;) {
    const size_t next = get16(dataAt + size - 2);
    dataAt += size;
    size = next;
  }
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    bool secondSurvives;
  } cases[] = {
      // After the 16-bit block size, a code-length count of 31 (above 19).
      {"damaged table", [&](std::vector<uint8_t>& b) { b[dataAt + 2] = 0xFF; }, true},
      {"cut stream", [&](std::vector<uint8_t>& b) { b.resize(dataAt + 200); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> damaged = bytes;
    c.damage(damaged);
    WriteBytes(dir.path() / "damaged.lzh", damaged);
    const fs::path out = dir.path() / ("out-" + std::string(c.what));
    TUnLHA x;
    Recorder rec;
    RunExtractor(x, rec, dir / "damaged.lzh", out.string());
    ASSERT_FALSE(rec.codes.empty());
    EXPECT_EQ(rec.codes[0], msg::CrcFailed);
    EXPECT_EQ(std::count(rec.codes.begin(), rec.codes.end(), msg::BadHuffmanCode), 0);
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "error 25117 " + (out / "first.txt").string()), 1);
    EXPECT_FALSE(fs::exists(out / "first.txt"));
    EXPECT_EQ(fs::exists(out / "second.txt"), c.secondSurvives);
  }
}

}  // namespace engine_tests::stored_name_pages
