#pragma once
// The archives the peer tools made at test time (tests/fixtures/make_fixtures.sh), for the tests
// of the fixture-reading binary only.
#include <fstream>
#include <string>
#include <vector>

namespace lister_test {

inline std::string FixturesDir() { return PARCELON_FIXTURES_DIR; }

// Fixture paths of one format from index.txt ("path<TAB>format<TAB>what").
inline std::vector<std::string> Fixtures(const std::string& format) {
  std::vector<std::string> out;
  std::ifstream f(FixturesDir() + "/index.txt");
  std::string line;
  while (std::getline(f, line)) {
    auto t1 = line.find('\t');
    if (t1 == std::string::npos) continue;
    auto t2 = line.find('\t', t1 + 1);
    if (line.substr(t1 + 1, t2 - t1 - 1) == format) out.push_back(FixturesDir() + "/" + line.substr(0, t1));
  }
  return out;
}

}  // namespace lister_test
