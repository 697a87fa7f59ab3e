/*
 * Runs arcprobe extract: arguments must name ARCHIVE and DIR, then the extractor writes entries.
 */
#include "tools/arcprobe/commands.h"
#include "tools/arcprobe/extractors.h"

int CmdExtract(const std::vector<std::string>& args) {
  ExtractOptions opt;
  if (!ParseExtractArgs(args, true, opt)) return 2;
  return RunExtractor(opt);
}
