// arcprobe list ARCHIVE: one line per entry, tab-separated:
// name (with "/"), unpacked size, packed size, method name, CRC (8 hex digits), date.
#include <cinttypes>
#include <cstdio>

#include "engine/core/date_time.h"
#include "engine/core/shared_routines.h"
#include "engine/lister/arc_lister.h"
#include "engine/messages.h"
#include "tools/arcprobe/commands.h"
#include "tools/arcprobe/printable.h"

using namespace engine;

namespace {
// Warnings (a volume that goes on elsewhere) leave the walk going; these ids do not fail it.
bool IsWarning(int id) { return id == msg::NextVolume || id == msg::PreviousVolume; }
}  // namespace

int CmdList(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: arcprobe list ARCHIVE\n");
    return 2;
  }
  TArcLister lister;
  bool failed = false;
  lister.OnError = [&](TAwkMain*, const std::string& FN, const std::string&, int ECode) {
    std::fprintf(stderr, "arcprobe: %s: %s (%d)\n", Printable(FN).c_str(), MessageText(ECode).c_str(), ECode);
    if (!IsWarning(ECode)) failed = true;
  };
  lister.OnRead = [&](TAwkMain*, int) {
    std::printf("%s\t%" PRId64 "\t%" PRId64 "\t%s\t%08" PRIx32 "\t%s\n", Printable(ConvertSlashes(lister.FileName)).c_str(),
                lister.UnpackedSize, lister.PackedSize, lister.MethodName.c_str(), lister.CRC,
                FormatDateTime(lister.FileDate).c_str());
  };
  lister.SetArchiveFile(args[0]);
  if (lister.GetArchiveFile().empty()) {
    std::fprintf(stderr, "arcprobe: %s: %s (%d)\n", args[0].c_str(), MessageText(msg::FileNotFound).c_str(),
                 msg::FileNotFound);
    return 1;
  }
  lister.ListArchive();
  return failed ? 1 : 0;
}
