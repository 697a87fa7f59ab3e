#include <cstdio>

#include "tools/arcprobe/commands.h"

int CmdDetect(const std::vector<std::string>&) {
  std::fprintf(stderr, "arcprobe: detect is not built yet\n");
  return 2;
}
