// The stubs "ZipSfx.exe", "LhaSfx.exe", "BhSfx.exe" and "ArjSfx.exe" joined with an archive
// and run in an empty folder, as a user runs a self-extracting program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "engine/crc.h"
#include "tests/builders/bh_builder.h"
#include "tests/builders/lha_builder.h"
#include "tests/builders/shell_quote.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build cannot link the stub statically: its stub is a 25 MB dynamic program in
// which arj takes stray bytes for a header of its own. The stub people get, static and
// stripped, meets arj in the optimised build.
constexpr bool kShippedStub = false;
#else
constexpr bool kShippedStub = true;
#endif
using test_support::Quote;

namespace {

std::string Slurp(const fs::path& p) { return test_support::ReadText(p); }

void Spill(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

struct Result {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// Runs a shell command in `dir`; the exit status and everything it printed.
Result Sh(const fs::path& dir, const std::string& command) {
  Result r;
  const std::string line = "cd " + Quote(dir.string()) + " && { " + command + " ; } 2>&1";
  FILE* p = popen(line.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// Every path below root, relative, folders marked with a trailing "/".
std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> names;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    names.insert(fs::relative(it->path(), root).string() + (it->is_directory() && !it->is_symlink() ? "/" : ""));
  return names;
}

std::string StoredLzh(const std::vector<std::pair<std::string, std::string>>& files, int level) {
  std::vector<testbuild::LhaEntry> entries;
  for (const auto& [name, data] : files) {
    testbuild::LhaEntry e;
    e.name = name;
    e.data = data;
    e.level = level;
    uint32_t crc = 0;
    engine::Crc16Buffer(data.data(), static_cast<ptrdiff_t>(data.size()), crc);
    e.crc = static_cast<uint16_t>(crc);
    entries.push_back(e);
  }
  return testbuild::BuildLha(entries);
}

void ReplaceAll(std::string& bytes, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
    bytes.replace(at, from.size(), to);
}

class SfxStub : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(src_ / "docs/deep");
    Spill(src_ / "readme.txt", "A self-extracting archive.\n");
    Spill(src_ / "docs/notes.txt", std::string(5000, 'n') + "\nend\n");
    std::string binary;
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) >> 3);
    Spill(src_ / "docs/deep/data.bin", binary);
    Spill(src_ / "empty.txt", "");
  }

  // The stub under `stub` followed by the archive's bytes, made executable as Make Self Exe does.
  fs::path Join(const std::string& stub, const fs::path& archive, const std::string& name = "setup.exe") {
    const fs::path program = tmp_.path() / name;
    Spill(program, Slurp(fs::path(PARCELON_PROGRAM_DIR) / stub) + Slurp(archive));
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return program;
  }

  fs::path EmptyFolder(const std::string& name) {
    const fs::path dir = tmp_.path() / name;
    fs::create_directories(dir);
    return dir;
  }

  test_support::TempFolder tmp_{"sfx_stub"};
  fs::path src_ = tmp_.path() / "src";
};

TEST_F(SfxStub, PeerArchivesExtractToTheFilesTheyWereMadeOf) {
  struct Case {
    const char* stub;
    const char* make;   // run in the source folder; writes ../a
    const char* check;  // a peer's test of the joined program, {} for the program's path
  };
  // unzip warns about the program in front of the archive and still tests every entry; lhasa
  // looks for an archive only in the first 64 KB of a file, so jlha tests the LHA program.
  const Case cases[] = {
      {"ZipSfx.exe", "zip -q -r ../a.zip . && mv ../a.zip ../a", "unzip -t {} | grep -q '^No errors detected'"},
      {"LhaSfx.exe", "jlha a ../a.lzh readme.txt empty.txt docs/notes.txt docs/deep/data.bin >/dev/null && mv ../a.lzh ../a",
       "jlha t {}"},
      {"ArjSfx.exe", "arj a -r ../a.arj '*' >/dev/null && mv ../a.arj ../a", "arj t {}"},
      {"BhSfx.exe", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stub);
    fs::remove(tmp_.path() / "a");
    if (c.make) {
      ASSERT_EQ(Sh(src_, c.make).status, 0);
    } else {
      // No peer writes BH: the test builder stores the files under their relative names.
      std::vector<testbuild::BhEntry> entries;
      for (const char* name : {"readme.txt", "docs\\notes.txt", "docs\\deep\\data.bin", "empty.txt"}) {
        std::string path = name;
        std::replace(path.begin(), path.end(), '\\', '/');
        entries.push_back({name, Slurp(src_ / path)});
      }
      Spill(tmp_.path() / "a", testbuild::BuildBh(entries));
    }
    const fs::path program = Join(c.stub, tmp_.path() / "a");
    const fs::path out = EmptyFolder(std::string("out_") + c.stub);

    const Result run = Sh(out, Quote(program.string()));
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* name : {"readme.txt", "docs/notes.txt", "docs/deep/data.bin", "empty.txt"})
      EXPECT_NE(run.output.find(std::string(name) + "\n"), std::string::npos) << name << "\n" << run.output;
    const Result diff = Sh(tmp_.path(), "diff -r src " + Quote(out.string()));
    EXPECT_EQ(diff.status, 0) << diff.output;

    const Result test = Sh(out, Quote(program.string()) + " -t");
    EXPECT_EQ(test.status, 0) << test.output;
    EXPECT_NE(test.output.find("docs/deep/data.bin: OK"), std::string::npos) << test.output;
    EXPECT_EQ(Tree(out).size(), 6u) << "a test writes nothing";

    if (c.check && (kShippedStub || std::string(c.stub) != "ArjSfx.exe")) {
      std::string check = c.check;
      check.replace(check.find("{}"), 2, Quote(program.string()));
      const Result peer = Sh(tmp_.path(), check);
      EXPECT_EQ(peer.status, 0) << peer.output;
    }
  }
}

TEST_F(SfxStub, ExistingFilesAreKeptUnlessOverwriteIsAsked) {
  ASSERT_EQ(Sh(src_, "zip -q -r ../a.zip .").status, 0);
  const fs::path program = Join("ZipSfx.exe", tmp_.path() / "a.zip");
  const fs::path out = EmptyFolder("out");
  Spill(out / "readme.txt", "mine");
  // A link that points nowhere is something at the name too.
  fs::create_symlink("nowhere", out / "empty.txt");

  Result run = Sh(out, Quote(program.string()));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("readme.txt: exists"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("empty.txt: exists"), std::string::npos) << run.output;
  EXPECT_EQ(Slurp(out / "readme.txt"), "mine");
  EXPECT_TRUE(fs::is_symlink(out / "empty.txt"));
  EXPECT_EQ(fs::read_symlink(out / "empty.txt"), "nowhere");
  EXPECT_EQ(Slurp(out / "docs/notes.txt"), Slurp(src_ / "docs/notes.txt"));

  run = Sh(out, Quote(program.string()) + " -o");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Sh(tmp_.path(), "diff -r src out").status, 0);
}

TEST_F(SfxStub, DashDExtractsIntoTheFolderGivenAndMakesIt) {
  ASSERT_EQ(Sh(src_, "zip -q -r ../a.zip .").status, 0);
  const fs::path program = Join("ZipSfx.exe", tmp_.path() / "a.zip");
  const fs::path here = EmptyFolder("here");
  const Result run = Sh(here, Quote(program.string()) + " -d ../made/below");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Tree(here).empty());
  EXPECT_EQ(Sh(tmp_.path(), "diff -r src made/below").status, 0);
  EXPECT_EQ(Sh(here, Quote(program.string()) + " -x").status, 2);
  EXPECT_EQ(Sh(here, Quote(program.string()) + " -d").status, 2);
}

TEST_F(SfxStub, WithoutAnArchiveOrWithADamagedOneItFails) {
  const fs::path out = EmptyFolder("out");
  const std::string bare = (fs::path(PARCELON_PROGRAM_DIR) / "LhaSfx.exe").string();
  Result run = Sh(out, Quote(bare));
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_TRUE(Tree(out).empty());

  // One entry's data damaged: that entry fails and leaves nothing, the others come out.
  std::string zip;
  ASSERT_EQ(Sh(src_, "zip -q -0 ../a.zip readme.txt docs/notes.txt").status, 0);
  zip = Slurp(tmp_.path() / "a.zip");
  ReplaceAll(zip, "A self-extracting", "A self-Extracting");
  Spill(tmp_.path() / "a.zip", zip);
  run = Sh(out, Quote(Join("ZipSfx.exe", tmp_.path() / "a.zip").string()));
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(Tree(out), (std::set<std::string>{"docs/", "docs/notes.txt"}));
}

// Names that climb out, absolute names and stored links: nothing is written outside the
// folder the program runs in, and no link is made.
TEST_F(SfxStub, HostileArchivesWriteNothingOutsideTheFolder) {
  const std::string absolute = (tmp_.path() / "abs.txt").string();
  const fs::path h = src_ / "h";
  Spill(h / "zzzup.txt", "up");
  Spill(h / std::string(absolute.size(), 'q'), "abs");
  Spill(h / "linx/f.txt", "through the link");
  ASSERT_EQ(Sh(h, "ln -s " + Quote(tmp_.path().string()) + " link && zip -q -y ../../h.zip link zzzup.txt " +
                      std::string(absolute.size(), 'q') + " linx/f.txt")
                .status,
            0);
  std::string zip = Slurp(tmp_.path() / "h.zip");
  ReplaceAll(zip, "zzzup.txt", "../up.txt");
  ReplaceAll(zip, std::string(absolute.size(), 'q'), absolute);
  ReplaceAll(zip, "linx/f.txt", "link/f.txt");
  for (const std::string& name : {std::string("../up.txt"), absolute, std::string("link/f.txt")})
    ASSERT_NE(zip.find(name), std::string::npos) << name;
  Spill(tmp_.path() / "h.zip", zip);

  const std::string lzh = StoredLzh({{"../lup.txt", "up"}, {"..\\..\\lup2.txt", "up"}, {absolute, "abs"}}, 0);
  Spill(tmp_.path() / "h.lzh", lzh);

  for (auto [stub, archive] : {std::pair{"ZipSfx.exe", "h.zip"}, {"LhaSfx.exe", "h.lzh"}}) {
    SCOPED_TRACE(stub);
    const fs::path program = Join(stub, tmp_.path() / archive);
    const fs::path out = EmptyFolder(std::string("run/") + stub);
    const std::set<std::string> before = Tree(tmp_.path());
    const Result run = Sh(out, Quote(program.string()) + " -o");
    for (const std::string& name : Tree(tmp_.path())) {
      if (!before.count(name)) {
        EXPECT_EQ(name.rfind(std::string("run/") + stub + "/", 0), 0u) << name << " written outside\n" << run.output;
      }
    }
    for (const std::string& name : Tree(out))
      EXPECT_FALSE(fs::is_symlink(out / name)) << name;
    EXPECT_FALSE(Tree(out).empty()) << run.output;
  }
  EXPECT_FALSE(fs::exists(absolute));
}

}  // namespace
