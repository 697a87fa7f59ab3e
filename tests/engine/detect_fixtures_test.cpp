// Detection over every archive that the peer tools made for the tests, and over the hand-made
// samples of the formats that no tool here writes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/detect/detect.h"
#include "tests/builders/sample_archives.h"

namespace {

using engine::TArcType;

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The type a fixture must get, from its format and, for the few exceptions, its name.
bool ExpectedType(const std::string& path, const std::string& format, TArcType& type) {
  static const std::map<std::string, TArcType> byFormat = {
      {"zip", TArcType::ZIP},  {"arj", TArcType::ARJ},      {"arc", TArcType::ARC},   {"lzh", TArcType::LZH},
      {"gzip", TArcType::GZip}, {"compress", TArcType::GZip}, {"tar", TArcType::TAR}, {"cab", TArcType::CAB},
      {"uue", TArcType::Unknown}};
  auto it = byFormat.find(format);
  if (it == byFormat.end()) return false;
  type = it->second;
  if (format == "zip" && EndsWith(path, ".exe")) type = TArcType::ZipExe;  // a stub in front
  if (EndsWith(path, ".tar.gz")) type = TArcType::GZip;                    // gzip outside
  // ARC is only recognised by a first entry of method 8 or 9; a stored one is not.
  if (EndsWith(path, "arc/stored.arc")) type = TArcType::Unknown;
  return true;
}

TEST(DetectFixtures, EveryFixtureGetsItsType) {
  const std::string dir = PARCELON_FIXTURES_DIR;
  std::ifstream index(dir + "/index.txt");
  ASSERT_TRUE(index) << "no fixture index in " << dir << " (the make_fixtures test writes it)";
  int checked = 0;
  std::string line;
  while (std::getline(index, line)) {
    std::istringstream fields(line);
    std::string path, format;
    if (!std::getline(fields, path, '\t') || !std::getline(fields, format, '\t')) continue;
    TArcType want;
    if (!ExpectedType(path, format, want)) continue;  // a format detection has no rule for yet
    auto r = engine::DetectArchive(dir + "/" + path);
    EXPECT_EQ(engine::ArcTypeName(r.type), engine::ArcTypeName(want)) << path;
    // A tool-made self-extractor: the archive's first local header lies at the start found.
    if (want == TArcType::ZipExe) {
      std::ifstream in(dir + "/" + path, std::ios::binary);
      char sig[4] = {};
      in.seekg(r.archiveStart - 1).read(sig, 4);
      EXPECT_EQ(std::string(sig, 4), std::string("PK\3\4", 4)) << path << " at " << r.archiveStart;
    } else {
      EXPECT_EQ(r.archiveStart, 1) << path;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0) << "the fixture index lists no archives";
}

// Each sample plain, then behind a DOS program whose image ends where the archive begins.
TEST(DetectSamples, HandMadeArchivesPlainAndInsideAProgram) {
  struct Case {
    const char* format;
    TArcType plain, inProgram;
  };
  const Case cases[] = {
      {"bh", TArcType::BH, TArcType::BHExe},    {"ha", TArcType::HA, TArcType::NA},
      {"rar4", TArcType::RAR, TArcType::RarExe}, {"rar5", TArcType::RAR, TArcType::RarExe},
      {"zoo", TArcType::ZOO, TArcType::NA},      {"pak", TArcType::PAK, TArcType::PakExe},
      {"cab", TArcType::CAB, TArcType::NA},
  };
  // "MZ", 64 bytes in the last of 2 pages: the image ends at 576.
  std::string stub(576, '\0');
  stub[0] = 'M', stub[1] = 'Z', stub[2] = 64, stub[4] = 2;
  for (const auto& c : cases) {
    const std::string archive = testbuild::SampleArchive(c.format);
    for (bool inProgram : {false, true}) {
      const std::string bytes = inProgram ? stub + archive : archive;
      engine::MemorySource src(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      auto r = engine::DetectArchiveIn(src, std::string("sample.") + c.format);
      EXPECT_EQ(engine::ArcTypeName(r.type), engine::ArcTypeName(inProgram ? c.inProgram : c.plain))
          << c.format << (inProgram ? " inside a program" : "");
      EXPECT_EQ(r.archiveStart, inProgram ? 577 : 1) << c.format;
    }
  }
}

}  // namespace
