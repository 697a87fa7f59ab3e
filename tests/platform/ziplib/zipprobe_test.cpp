// The zipprobe driver: each command reaches the component and exits with its zip result code.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ziplib/zip_api.h"
#include "platform/ziplib/zip_library.h"
#include "tests/platform/ziplib/ziplib_support.h"

using namespace ziptest;

TEST(ZipProbe, CommandsRunAndExitWithTheResultCode) {
  TempDir dir;
  WriteFile(dir / "in/a.txt", std::string(3000, 'a'));
  WriteFile(dir / "in/sub/b.txt", "b");
  const std::string probe = std::string(PARCELON_ZIPPROBE);
  const std::string z = Quote(dir / "p.zip");
  struct Step {
    std::string args;
    int status;
    std::string output;  // expected part of the standard output
  };
  const std::vector<Step> steps = {
      {"freshen " + z + " in/a.txt", 100, ""},  // no archive yet
      {"add " + z + " --recurse --paths --level 9 --password pw in", 0, ""},
      {"list " + z, 0, "in/sub/b.txt"},
      {"comment " + z + " 'a comment'", 0, ""},
      {"comment " + z, 0, "a comment\n"},
      {"extract " + z + " out --mode all --password pw --paths", 0, ""},
      {"delete " + z + " nothing.here", 140, ""},
      {"delete " + z + " in/sub/b.txt", 0, ""},
      {"list " + z, 0, "in/a.txt"},
      {"update " + z + " no-such-file", 140, ""},
      {"extract " + z + " out --mode sideways", 130, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.args);
    std::string out;
    EXPECT_EQ(Shell("cd " + Quote(dir.path().string()) + " && " + probe + " " + s.args + " 2>/dev/null", &out), s.status);
    EXPECT_NE(out.find(s.output), std::string::npos) << out;
  }
  EXPECT_EQ(ReadFile(dir / "out/in/sub/b.txt"), "b");
  EXPECT_EQ(ZipNames(dir / "p.zip"), "in/a.txt\n");
  EXPECT_EQ(CheckWithReaders(dir / "p.zip", "pw"), "");
}

// libzip is loaded only by the jobs that need it: with a broken libzip first on the library
// path, a delete (the one-pass rewrite alone) still works, while a freshen, which has libzip
// write the new entries, fails with the "library missing" result and says why, and leaves the
// archive as it was.
TEST(ZipProbe, OnlyTheJobsThatNeedLibzipLoadIt) {
  TempDir dir;
  WriteFile(dir / "in/a.txt", "a");
  WriteFile(dir / "in/b.txt", "b");
  ASSERT_EQ(Shell("cd " + Quote(dir.path().string()) + " && zip -q p.zip in/a.txt in/b.txt"), 0);
  WriteFile(dir / "in/a.txt", "a, newer");
  ASSERT_EQ(Shell("touch -d '2030-01-01' " + Quote(dir / "in/a.txt")), 0);
  WriteFile(dir / "lib/" + std::string(ziplib::kLibZipName), "not a shared object");
  const std::string run = "cd " + Quote(dir.path().string()) + " && LD_LIBRARY_PATH=" + Quote(dir / "lib") + " " +
                          std::string(PARCELON_ZIPPROBE) + " ";
  const std::string before = Bytes(dir / "p.zip");
  std::string out;
  EXPECT_EQ(Shell(run + "freshen p.zip --paths in 2>&1", &out), ziplib::zrLibraryMissing);
  EXPECT_NE(out.find("libzip could not be loaded: "), std::string::npos) << out;
  EXPECT_NE(out.find(ziplib::kLibZipName), std::string::npos) << out;
  EXPECT_TRUE(Bytes(dir / "p.zip") == before);
  EXPECT_EQ(Shell(run + "delete p.zip in/b.txt 2>&1", &out), 0) << out;
  EXPECT_EQ(ZipNames(dir / "p.zip"), "in/a.txt\n");
  EXPECT_EQ(Shell("ls -A " + Quote(dir.path().string()), &out), 0);
  EXPECT_EQ(out, "in\nlib\np.zip\n") << "no work files left behind";
}
