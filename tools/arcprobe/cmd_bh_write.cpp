// bh-add and bh-delete: drive the BH writer from the command line.
#include <cstdio>

#include "engine/formats/bh/blak_hole.h"
#include "engine/core/entry_sink.h"
#include "tools/arcprobe/commands.h"
#include "tools/arcprobe/extractors.h"

namespace {

// Options shared by both commands; returns the index of the first operand.
size_t ParseOptions(const std::vector<std::string>& args, engine::TBlakHole& bh) {
  size_t i = 0;
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    const std::string& a = args[i];
    if (a == "-m0") bh.Method = engine::TMethod::mtStore;
    else if (a == "-m1") bh.Method = engine::TMethod::mtFuse;
    else if (a == "-r") bh.RecurseDirs = true;
    else if (a == "-d") bh.DupeFiles = true;
    else if (a == "-s") bh.StoreDirs = true;
    else if (a == "-mv") bh.Switch = engine::TSwitch::swMove;
    else if (a.rfind("-p", 0) == 0) bh.Password = a.substr(2);
    else if (a.rfind("-x", 0) == 0) bh.ExcludeSpec.push_back(a.substr(2));
    else if (a.rfind("-C", 0) == 0) bh.SetDefaultDir(a.substr(2));
    else break;
  }
  return i;
}

int status = 0;

// Prints what the writer reports (also while the archive is named); 1 when an error or warning came.
void ReportErrors(engine::TBlakHole& bh) {
  bh.OnError = [](engine::TAwkMain*, const std::string& fn, const std::string&, int code) {
    std::fprintf(stderr, "arcprobe: %s: %d %s\n", fn.c_str(), code, engine::MessageText(code).c_str());
    status = 1;
  };
}

// Runs the writer and prints what it reports.
int Run(engine::TBlakHole& bh, const char* verb) {
  bh.OnEnd = [verb](engine::TAwkMain*, const std::string& fn, bool ok) {
    std::printf("%s %s%s\n", verb, fn.c_str(), ok ? "" : " FAILED");
  };
  CatchStopSignals();
  bh.ProcessArchive();
  if (engine::CancelRequested()) {
    std::fprintf(stderr, "arcprobe: %s: %d %s\n", bh.GetArchiveFile().c_str(), engine::msg::UserAborted,
                 engine::MessageText(engine::msg::UserAborted).c_str());
    status = 1;
  }
  return status;
}

// Names the archive; false (after saying why) when the writer refuses it.
bool SetArchive(engine::TBlakHole& bh, const std::string& name) {
  ReportErrors(bh);
  bool refused = false;
  bh.OnMessageDialog = [&refused](const std::string& text) {
    std::fprintf(stderr, "arcprobe: %s\n", text.c_str());
    refused = true;
  };
  try {
    bh.SetArchiveFile(name);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "arcprobe: %s\n", e.what());
    return false;
  }
  return !refused && !bh.GetArchiveFile().empty();
}

}  // namespace

// arcprobe bh-add [-m0|-m1] [-r] [-d] [-s] [-mv] [-pPASSWORD] [-xMASK]... [-CDIR] ARCHIVE MASK...
int CmdBhAdd(const std::vector<std::string>& args) {
  engine::TBlakHole bh;
  size_t i = ParseOptions(args, bh);
  if (args.size() < i + 2) {
    std::fprintf(stderr, "usage: arcprobe bh-add [options] ARCHIVE MASK...\n");
    return 2;
  }
  if (!SetArchive(bh, args[i])) return 1;
  bh.FileSpec.assign(args.begin() + static_cast<ptrdiff_t>(i) + 1, args.end());
  if (bh.Switch != engine::TSwitch::swMove) bh.Switch = engine::TSwitch::swAdd;
  return Run(bh, bh.Switch == engine::TSwitch::swMove ? "moved" : "added");
}

// arcprobe bh-delete [-xMASK]... ARCHIVE MASK...
int CmdBhDelete(const std::vector<std::string>& args) {
  engine::TBlakHole bh;
  size_t i = ParseOptions(args, bh);
  if (args.size() < i + 2) {
    std::fprintf(stderr, "usage: arcprobe bh-delete ARCHIVE MASK...\n");
    return 2;
  }
  if (!SetArchive(bh, args[i])) return 1;
  bh.SetFileSpec({args.begin() + static_cast<ptrdiff_t>(i) + 1, args.end()});
  bh.Switch = engine::TSwitch::swDelete;
  return Run(bh, "deleted");
}
