// arcprobe: the engine's command-line test and benchmark driver.
#include <cstdio>
#include <cstring>

#include "tools/arcprobe/commands.h"

// Prints every command's synopsis on stderr and returns 2, the same usage-error status the
// commands return for bad arguments.
static int Usage() {
  std::fprintf(stderr,
               "usage: arcprobe detect FILE\n"
               "       arcprobe list ARCHIVE\n"
               "       arcprobe extract ARCHIVE DIR [MASK]\n"
               "       arcprobe test [-q] ARCHIVE [MASK]\n"
               "       arcprobe unsfx PROGRAM [OUT]\n"
               "       arcprobe lha-add [-l0|-l1] [-m0|-m1|-m5] [-a] [-u] [-pPASSWORD] [-CBASE] ARCHIVE FILES...\n"
               "       arcprobe lha-delete ARCHIVE MASK...\n"
               "       arcprobe lha-verify [-pPASSWORD] ARCHIVE\n"
               "       arcprobe bh-add [-m0|-m1] [-r] [-d] [-s] [-mv] [-pPASSWORD] [-xMASK]... [-CDIR] ARCHIVE MASK...\n"
               "       arcprobe bh-delete [-xMASK]... ARCHIVE MASK...\n");
  return 2;
}

int main(int argc, char** argv) {
  // With no command word there is nothing to dispatch, so the synopsis is printed.
  if (argc < 2) return Usage();
  // Everything after the command word goes to the command, so argv[2] becomes args[0]; for
  // "arcprobe list" alone the vector is empty and the command prints its own usage.
  std::vector<std::string> args(argv + 2, argv + argc);
  const char* cmd = argv[1];
  // Command words must match exactly and in lower case; anything else falls through to Usage.
  if (!std::strcmp(cmd, "detect")) return CmdDetect(args);
  if (!std::strcmp(cmd, "list")) return CmdList(args);
  if (!std::strcmp(cmd, "extract")) return CmdExtract(args);
  if (!std::strcmp(cmd, "test")) return CmdTest(args);
  if (!std::strcmp(cmd, "unsfx")) return CmdUnsfx(args);
  if (!std::strcmp(cmd, "lha-add")) return CmdLhaAdd(args);
  if (!std::strcmp(cmd, "lha-delete")) return CmdLhaDelete(args);
  if (!std::strcmp(cmd, "lha-verify")) return CmdLhaVerify(args);
  if (!std::strcmp(cmd, "bh-add")) return CmdBhAdd(args);
  if (!std::strcmp(cmd, "bh-delete")) return CmdBhDelete(args);
  return Usage();
}
