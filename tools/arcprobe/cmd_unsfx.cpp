#include <cstdio>
#include <string>

#include "engine/sfx/unsfx.h"
#include "tools/arcprobe/commands.h"
#include "tools/arcprobe/extractors.h"

namespace {

// Messages go to stderr; questions get No, so nothing is created or replaced unasked.
class ConsolePrompts : public engine::SfxPrompts {
 public:
  void Warning(const std::string& text) override { std::fprintf(stderr, "warning: %s\n", text.c_str()); }
  void Information(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool AskYesNo(const std::string& question) override {
    std::fprintf(stderr, "%s no\n", question.c_str());
    return false;
  }
  bool ReplaceExisting(const std::string& path) override {
    std::fprintf(stderr, "%s exists: kept\n", path.c_str());
    return false;
  }
};

}  // namespace

// arcprobe unsfx PROGRAM [OUT]: writes the archive inside a self-extracting program as a plain
// archive (OUT, else the default name beside PROGRAM) and prints the name written; exit 0 when
// converted, 1 when not, 2 for usage errors.
int CmdUnsfx(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    std::fprintf(stderr, "usage: arcprobe unsfx PROGRAM [OUT]\n");
    return 2;
  }
  CatchStopSignals();
  ConsolePrompts prompts;
  std::string written;
  const engine::SfxStatus s = engine::ConvertSelfExtractor(args[0], args.size() > 1 ? args[1] : "", prompts, &written);
  if (s != engine::SfxStatus::Converted) {
    std::fprintf(stderr, "unsfx: %s\n", std::string(engine::SfxStatusName(s)).c_str());
    return 1;
  }
  std::printf("%s\n", written.c_str());
  return 0;
}
