// Opening folders below an extraction target one after another: folders shared with the last
// one opened are reused, the rest are opened (or made) without following links, and very deep
// names still work.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "engine/core/safe_path.h"
#include "tests/builders/temp_folder.h"

namespace engine_tests::output_folder {

using namespace engine;
namespace fs = std::filesystem;

namespace {

// True when the open folder is the folder at `path`.
bool Is(const OutputFolder& f, const fs::path& path) {
  struct stat a {}, b {};
  return f.IsOpen() && ::fstat(f.Fd(), &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

TEST(OutputFolder, OneAfterAnother) {
  test_support::TempFolder tmp("output_folder");
  const std::string root = tmp.path().string() + "/out/";
  OutputFolder f;
  const char* sequence[] = {"a/b/c", "a/b/d", "a/b", "a", "", "x/y", "a/b/c", "a/./b//e/", "a/../f"};
  for (const char* below : sequence) {
    ASSERT_TRUE(f.Open(root, below, true)) << below;
    // "." and ".." and empty parts are passed over as before.
    std::string plain;
    for (const auto& part : fs::path(below)) {
      const std::string p = part.string();
      if (p.empty() || p == "." || p == "..") continue;
      plain += p + "/";
    }
    EXPECT_TRUE(Is(f, root + plain)) << below;
    EXPECT_EQ(f.Below(), below);
  }
  for (const char* made : {"a/b/c", "a/b/d", "a/b/e", "a/f", "x/y"}) EXPECT_TRUE(fs::is_directory(root + made)) << made;
  // Without `create` a missing folder is an error, and the next open still works.
  EXPECT_FALSE(f.Open(root, "a/missing/deeper", false));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(f.IsOpen());
  ASSERT_TRUE(f.Open(root, "a/b/c", false));
  EXPECT_TRUE(Is(f, root + "a/b/c"));
  // Another root starts afresh.
  ASSERT_TRUE(f.Open(root + "a/", "b", false));
  EXPECT_TRUE(Is(f, root + "a/b"));
}

// A link put where a folder was is not followed on the next open, even below a folder that
// stayed open.
TEST(OutputFolder, LinksAreNotFollowed) {
  test_support::TempFolder tmp("output_folder");
  const std::string root = tmp.path().string() + "/out/";
  const fs::path elsewhere = tmp.path() / "elsewhere";
  fs::create_directories(elsewhere);
  OutputFolder f;
  ASSERT_TRUE(f.Open(root, "a/b/c", true));
  fs::remove(root + "a/b/c");
  fs::create_directory_symlink(elsewhere, root + "a/b/c");
  fs::create_directory_symlink(elsewhere, root + "a/l");
  EXPECT_FALSE(f.Open(root, "a/b/c/d", true));
  EXPECT_FALSE(f.Open(root, "a/l", true));
  EXPECT_FALSE(f.Open(root, "a/l/x", true));
  EXPECT_TRUE(fs::is_empty(elsewhere));
  ASSERT_TRUE(f.Open(root, "a/b/e", true));
  EXPECT_TRUE(Is(f, root + "a/b/e"));
}

// Names deeper than the folders kept open are walked again from the deepest kept one.
TEST(OutputFolder, VeryDeepNames) {
  test_support::TempFolder tmp("output_folder");
  const std::string root = tmp.path().string() + "/out/";
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += (i ? "/" : "") + std::to_string(i % 10);
  OutputFolder f;
  ASSERT_TRUE(f.Open(root, deep + "/a", true));
  EXPECT_TRUE(Is(f, root + deep + "/a"));
  ASSERT_TRUE(f.Open(root, deep + "/b", true));
  EXPECT_TRUE(Is(f, root + deep + "/b"));
  ASSERT_TRUE(f.Open(root, deep, false));
  EXPECT_TRUE(Is(f, root + deep));
  ASSERT_TRUE(f.Open(root, "0/1", false));
  EXPECT_TRUE(Is(f, root + "0/1"));
}

}  // namespace

}  // namespace engine_tests::output_folder
