#include "tools/arcprobe/commands.h"
#include "tools/arcprobe/extractors.h"

// The same parsing without DIR, so the extractor only tests entries.
int CmdTest(const std::vector<std::string>& args) {
  ExtractOptions opt;
  if (!ParseExtractArgs(args, false, opt)) return 2;
  return RunExtractor(opt);
}
