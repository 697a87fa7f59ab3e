// arcprobe: the engine's command-line test and benchmark driver.
#include <cstdio>
#include <cstring>

#include "tools/arcprobe/commands.h"

static int Usage() {
  std::fprintf(stderr,
               "usage: arcprobe detect FILE\n"
               "       arcprobe list ARCHIVE\n"
               "       arcprobe extract ARCHIVE DIR [SPEC]\n"
               "       arcprobe test ARCHIVE\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::vector<std::string> args(argv + 2, argv + argc);
  const char* cmd = argv[1];
  if (!std::strcmp(cmd, "detect")) return CmdDetect(args);
  if (!std::strcmp(cmd, "list")) return CmdList(args);
  if (!std::strcmp(cmd, "extract")) return CmdExtract(args);
  if (!std::strcmp(cmd, "test")) return CmdTest(args);
  return Usage();
}
