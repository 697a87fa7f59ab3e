#include <cstdio>

#include "tools/arcprobe/commands.h"

int CmdList(const std::vector<std::string>&) {
  std::fprintf(stderr, "arcprobe: list is not built yet\n");
  return 2;
}
