// The zipprobe driver: each command reaches the component and exits with its zip result code.
#include <gtest/gtest.h>

#include <vector>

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
    EXPECT_EQ(Shell("cd " + Quote(dir.path.string()) + " && " + probe + " " + s.args + " 2>/dev/null", &out), s.status);
    EXPECT_NE(out.find(s.output), std::string::npos) << out;
  }
  EXPECT_EQ(ReadFile(dir / "out/in/sub/b.txt"), "b");
  EXPECT_EQ(ZipNames(dir / "p.zip"), "in/a.txt\n");
  EXPECT_EQ(CheckWithReaders(dir / "p.zip", "pw"), "");
}
