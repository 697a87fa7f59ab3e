#include <cstdio>

#include "tools/arcprobe/commands.h"

int CmdExtract(const std::vector<std::string>&) {
  std::fprintf(stderr, "arcprobe: extract is not built yet\n");
  return 2;
}
