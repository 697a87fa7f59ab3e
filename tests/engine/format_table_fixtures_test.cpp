// The format table's row for each archive type against archives the peer tools made: detection
// names the type, the row's walker lists what the tool put in, the row's extractor takes the
// archive and writes back the very files, and every other extractor class refuses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/detect/detect.h"
#include "engine/format_table.h"
#include "engine/formats/arc/unarc.h"
#include "engine/formats/arj/unarj.h"
#include "engine/formats/bh/unbh.h"
#include "engine/formats/gzip/ungzip.h"
#include "engine/formats/lha/unlha.h"
#include "engine/formats/tar/untar.h"
#include "engine/formats/zip/unzip.h"
#include "engine/formats/zoo/unzoo.h"
#include "engine/lister/walker.h"
#include "engine/messages.h"
#include "tests/builders/sample_archives.h"
#include "tests/engine/fixture_archives.h"
#include "tests/engine/lister_support.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The files that went into the fixtures, by lower-cased relative path (arc keeps names in
// capitals).
std::map<std::string, fs::path> SourceFiles() {
  std::map<std::string, fs::path> out;
  const fs::path src = fs::path(lister_test::FixturesDir()) / "src";
  for (const auto& e : fs::recursive_directory_iterator(src))
    if (e.is_regular_file() && !e.is_symlink()) out[Lower(fs::relative(e.path(), src).string())] = e.path();
  return out;
}

// One of every extractor class, for admission.
std::vector<std::unique_ptr<TUnBase>> EveryExtractorClass() {
  std::vector<std::unique_ptr<TUnBase>> out;
  out.push_back(std::make_unique<TUnZIP>());
  out.push_back(std::make_unique<TUnARJ>());
  out.push_back(std::make_unique<TUnLHA>());
  out.push_back(std::make_unique<TUnARC>());
  out.push_back(std::make_unique<TUnZOO>());
  out.push_back(std::make_unique<TUnBH>());
  out.push_back(std::make_unique<TUnTAR>());
  out.push_back(std::make_unique<TUnGZIP>());
  return out;
}

const std::type_info& ClassOf(const TUnBase& x) { return typeid(x); }

struct Extracted {
  std::set<std::string> names;  // relative to the target, "/" separators
  int crcFailures = 0;
  std::vector<int> errors;
};

Extracted ExtractAll(TUnBase& x, const std::string& archive, const fs::path& target) {
  Extracted out;
  const std::string root = target.string() + "/";
  x.OnEnd = [&](TAwkMain*, const std::string& fn, bool crcPass) {
    out.names.insert(fn.rfind(root, 0) == 0 ? fn.substr(root.size()) : fn);
    if (!crcPass) ++out.crcFailures;
  };
  x.OnError = [&](TAwkMain*, const std::string&, const std::string&, int id) { out.errors.push_back(id); };
  x.SetArchiveFile(archive);
  x.SetExtractDir(root);
  x.UseStoredDirs = true;
  try {
    x.ExtractEntries();
  } catch (const E_RAISE&) {
  }
  return out;
}

bool HoldsFiles(const fs::path& folder) {
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) return true;
  return false;
}

struct Case {
  std::string archive;  // below the fixtures folder, or "sample:FORMAT" (no tool here writes it)
  TArcType type;
  std::vector<int> warnings = {};  // what the extraction reports, all warnings
  bool flat = false;               // the reader writes every file into the target itself
};

void CheckRowAgainstArchive(const Case& c, const std::map<std::string, fs::path>& sources) {
  SCOPED_TRACE(c.archive);
  test_support::TempFolder tmp("format_table");
  std::string path;
  if (c.archive.rfind("sample:", 0) == 0) {
    path = (tmp.path() / ("sample." + c.archive.substr(7))).string();
    const std::string bytes = testbuild::SampleArchive(c.archive.substr(7));
    test_support::WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  } else {
    path = lister_test::FixturesDir() + "/" + c.archive;
  }

  // Detection and the lister agree on the type; the row's walker lists files, or nothing walks.
  ASSERT_EQ(ArcTypeName(DetectArchive(path).type), ArcTypeName(c.type));
  lister_test::Listing listing = lister_test::List(path);
  EXPECT_EQ(listing.type, c.type);
  std::unique_ptr<TUnBase> reader = MakeExtractorFor(c.type);
  if (c.type == TArcType::Unknown) {
    EXPECT_EQ(MakeWalker(c.type), nullptr);
    EXPECT_EQ(reader, nullptr);
    EXPECT_EQ(listing.errors, std::vector<int>{msg::UnknownFileType});
  } else {
    EXPECT_NE(MakeWalker(c.type), nullptr);
    EXPECT_TRUE(listing.errors.empty());
    ASSERT_FALSE(listing.rows.empty());
    ASSERT_NE(reader, nullptr);
  }

  // The row's extractor writes every listed file, intact, and the same bytes as the tool took.
  if (reader) {
    const fs::path target = tmp.path() / "out";
    fs::create_directory(target);
    Extracted got = ExtractAll(*reader, path, target);
    EXPECT_EQ(reader->ArcType, c.type);
    EXPECT_EQ(got.errors, c.warnings);
    EXPECT_EQ(got.crcFailures, 0);
    std::set<std::string> listed;
    for (const auto& row : listing.rows) listed.insert(c.flat ? fs::path(row.name).filename().string() : row.name);
    EXPECT_EQ(got.names, listed);
    int compared = 0;
    for (const std::string& name : got.names) {
      auto source = sources.find(Lower(name));
      if (c.archive.rfind("sample:", 0) == 0 || source == sources.end()) continue;  // links, samples
      EXPECT_EQ(test_support::ReadText(target / name), test_support::ReadText(source->second))
          << name;
      ++compared;
    }
    if (c.archive.rfind("sample:", 0) != 0) {
      EXPECT_GT(compared, 0);
    }
  }

  // Admission: only the row's extractor class keeps the type; the ZOO reader's class takes
  // every type, but its run refuses all but ZOO and writes nothing.
  for (auto& x : EveryExtractorClass()) {
    const std::string cls = ClassOf(*x).name();
    SCOPED_TRACE(cls);
    x->SetArchiveFile(path);
    const bool ours = reader && ClassOf(*x) == ClassOf(*reader);
    const bool takesAll = ClassOf(*x) == typeid(TUnZOO);
    if (ours || takesAll) {
      EXPECT_EQ(x->ArcType, c.type);
      EXPECT_EQ(x->GetArchiveFile(), path);
    } else {
      EXPECT_EQ(x->ArcType, TArcType::NA);
      EXPECT_EQ(x->GetArchiveFile(), "");
    }
    if (takesAll && !ours) {
      const fs::path target = tmp.path() / "refused";
      fs::create_directory(target);
      Extracted got = ExtractAll(*x, path, target);
      EXPECT_EQ(got.errors, std::vector<int>{msg::InvalidArchive});
      EXPECT_FALSE(HoldsFiles(target));
    }
  }
}

TEST(FormatTableFixtures, EachTypesWalkerAndExtractorAgreeOnToolMadeArchives) {
  const auto sources = SourceFiles();
  ASSERT_FALSE(sources.empty()) << "no fixture sources in " << lister_test::FixturesDir();
  const Case cases[] = {
      {"zip/normal.zip", TArcType::ZIP},
      {"zip/sfx.exe", TArcType::ZipExe},  // a program in front, offsets adjusted
      {"arj/method1.arj", TArcType::ARJ},
      {"arc/auto.arc", TArcType::ARC},
      // ARC is known only by a first entry of method 8 or 9: arc stored this one's first entry.
      {"arc/stored.arc", TArcType::Unknown},
      // jlha (the lha here) writes what detection calls LZH; LHA is never detected.
      {"lzh/level1.lzh", TArcType::LZH},
      {"gz/big.txt.gz", TArcType::GZip},
      // Its symbolic link is never made: a warning the controllers do not show.
      {"tar/v7.tar", TArcType::TAR, {msg::SkippedFile}},
      // The ZOO reader keeps no stored folders.
      {"sample:zoo", TArcType::ZOO, {}, true},
  };
  for (const Case& c : cases) CheckRowAgainstArchive(c, sources);
}

}  // namespace
