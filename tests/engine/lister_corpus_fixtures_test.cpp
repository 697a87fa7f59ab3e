// Truncated and byte-flipped copies of every fixture archive: each walk ends, with an error or a
// partial listing, and a cut never passes for a whole archive where the format can tell.
#include <gtest/gtest.h>

#include "engine/messages.h"
#include "tests/builders/sample_archives.h"
#include "tests/engine/fixture_archives.h"
#include "tests/engine/lister_support.h"

using namespace engine;
using namespace lister_test;

namespace {

struct Original {
  std::string name;
  std::vector<char> bytes;
};

std::vector<Original> Originals() {
  std::vector<Original> out;
  std::ifstream index(FixturesDir() + "/index.txt");
  std::string line;
  while (std::getline(index, line)) {
    std::string path = FixturesDir() + "/" + line.substr(0, line.find('\t'));
    std::error_code ec;
    // Big archives add run time, not cases.
    if (std::filesystem::file_size(path, ec) > 400 * 1024 || ec) continue;
    out.push_back({path, ReadFile(path)});
  }
  for (const auto& format : testbuild::SampleFormats()) {
    std::string a = testbuild::SampleArchive(format);
    out.push_back({"sample." + format, std::vector<char>(a.begin(), a.end())});
  }
  return out;
}

// Formats whose end is marked (or whose entries are counted), so that a cut anywhere shows.
bool EndIsMarked(TArcType t) {
  return t == TArcType::ZIP || t == TArcType::ZipExe || t == TArcType::ARJ || t == TArcType::ArjExe ||
         t == TArcType::ARC || t == TArcType::PAK || t == TArcType::HA;
}

// Where the archive ends: ARC and PAK archives may have bytes after their end mark.
size_t MarkedEnd(const Listing& whole, size_t size) {
  if (whole.type != TArcType::ARC && whole.type != TArcType::PAK) return size;
  size_t end = 2;
  for (const auto& r : whole.rows) end += 29 + static_cast<size_t>(r.packed);
  return end;
}

}  // namespace

TEST(ListCorpus, TruncatedAndFlippedCopiesEndTheirWalks) {
  auto originals = Originals();
  if (originals.size() < 10) FAIL() << "no fixtures";
  TempDir dir;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  size_t cases = 0;
  for (const auto& o : originals) {
    // The copy keeps the original's name (types and volume names come from it) in a folder of
    // its own, so no other volume of a set is found.
    const std::string copy = dir / ExtractFileName(o.name);
    WriteFile(copy, o.bytes);
    const Listing whole = List(copy);
    const size_t size = o.bytes.size();
    if (size < 16) continue;

    std::vector<size_t> lengths;
    for (size_t i = 1; i < 12; ++i) lengths.push_back(size * i / 12);
    for (size_t back : {1, 2, 7, 8, 21, 22, 512})
      if (back < size) lengths.push_back(size - back);
    std::vector<Damage> damages = Cuts(lengths);
    for (int i = 0; i < 24; ++i) {
      // Half the flips in the first and last 64 bytes, where the headers and end records are.
      size_t at = i % 2 ? next() % size : (i % 4 ? next() % std::min<size_t>(64, size) : size - 1 - next() % std::min<size_t>(64, size));
      damages.push_back({at, static_cast<uint8_t>(1 + next() % 255)});
    }
    cases += damages.size();
    ListDamagedCopies(copy, o.bytes, damages, [&](const Listing& l, const Damage& d) {
      if (!d.IsCut()) {
        EXPECT_LE(l.rows.size(), size / 8 + 2);
        return;
      }
      if (!l.errors.empty()) return;
      EXPECT_LE(l.rows.size(), whole.rows.size());
      // Where the format marks its end, a cut is always seen (a volume set's first part is
      // followed into volumes that are not here, which fails anyway). Tar pads its end with
      // zero blocks: its cuts are tested with the tar listings.
      if (whole.errors.empty() && EndIsMarked(whole.type) && d.at < MarkedEnd(whole, size))
        ADD_FAILURE() << "cut passed for whole";
    });
  }
  EXPECT_GT(cases, 1000u);
}
