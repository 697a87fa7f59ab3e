#include <cstdio>

#include "tools/arcprobe/commands.h"

int CmdTest(const std::vector<std::string>&) {
  std::fprintf(stderr, "arcprobe: test is not built yet\n");
  return 2;
}
