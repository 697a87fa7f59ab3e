// Detection over every archive that the peer tools made for the tests.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/detect/detect.h"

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
  if (!index) GTEST_SKIP() << "no fixture index in " << dir;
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
  if (checked == 0) GTEST_SKIP() << "the fixture index lists no archives";
}

}  // namespace
