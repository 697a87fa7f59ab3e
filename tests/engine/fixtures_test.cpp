/*
 * Checks that the fixture folder holds the source text and an index in which every line names an
 * existing archive and its format, with at least one archive for each required format.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;

// The archives come from tests/fixtures/make_fixtures.sh, run by CTest before
// this binary. An empty or partial index means the wiring is broken.
TEST(Fixtures, IndexListsEveryFormat) {
  const fs::path dir = PARCELON_FIXTURES_DIR;
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  ASSERT_TRUE(fs::is_regular_file(dir / "src" / "big.txt"));

  std::ifstream index(dir / "index.txt");
  ASSERT_TRUE(index) << "no index.txt in " << dir;
  std::map<std::string, int> perFormat;
  std::string line;
  while (std::getline(index, line)) {
    const auto tab1 = line.find('\t');
    // A line with no tab carries npos into tab2 as well, so the assertion below rejects lines with
    // zero or one tab alike.
    const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    ASSERT_NE(tab2, std::string::npos) << "malformed line: " << line;
    const std::string path = line.substr(0, tab1);
    EXPECT_TRUE(fs::is_regular_file(dir / path)) << path;
    // For "zip/a.zip<TAB>zip<TAB>normal", tab1 is 9 and tab2 is 13, so substr(10, 3) counts "zip".
    ++perFormat[line.substr(tab1 + 1, tab2 - tab1 - 1)];
  }
  // operator[] inserts 0 for a format the index never named, so a missing format fails the check.
  for (const char* format : {"zip", "arj", "arc", "lzh", "gzip", "compress", "tar", "cab", "uue"})
    EXPECT_GT(perFormat[format], 0) << "no " << format << " fixture";
}
