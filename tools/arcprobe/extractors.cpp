#include "tools/arcprobe/extractors.h"

#include <csignal>
#include <cstdio>

#include "engine/arc_type.h"
#include "engine/core/entry_sink.h"
#include "engine/core/file_size_limit.h"
#include "engine/detect/detect.h"
#include "engine/format_table.h"
#include "engine/messages.h"
#include "tools/arcprobe/printable.h"

using namespace engine;

bool ParseExtractArgs(const std::vector<std::string>& args, bool wantDir, ExtractOptions& opt) {
  std::vector<std::string> plain;
  for (const auto& a : args) {
    if (a.rfind("--password=", 0) == 0)
      opt.passwords.push_back(a.substr(11));
    else if (a == "-q" && !wantDir)
      opt.quiet = true;
    else
      plain.push_back(a);
  }
  size_t need = wantDir ? 2 : 1;
  if (plain.size() < need || plain.size() > need + 1) {
    std::fprintf(stderr, wantDir ? "usage: arcprobe extract [--password=PW]... ARCHIVE DIR [MASK]\n"
                                 : "usage: arcprobe test [-q] [--password=PW]... ARCHIVE [MASK]\n");
    return false;
  }
  opt.archive = plain[0];
  if (wantDir) opt.targetDir = plain[1];
  if (plain.size() > need) opt.spec = plain[need];
  opt.testOnly = !wantDir;
  return true;
}

namespace {
void CancelOnSignal(int) { RequestCancel(); }
}  // namespace

void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = CancelOnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGHUP}) sigaction(sig, &sa, nullptr);
  FailWritesPastFileSizeLimit();
}

int RunExtractor(const ExtractOptions& opt) {
  CatchStopSignals();
  TArcType type = DetectArchive(opt.archive).type;
  std::unique_ptr<TUnBase> x = MakeExtractorFor(type);
  if (!x) {
    std::fprintf(stderr, "arcprobe: %s: unsupported archive type %s\n", opt.archive.c_str(),
                 std::string(ArcTypeName(type)).c_str());
    return 2;
  }
  x->TestOnly = opt.testOnly;
  bool failed = false;
  int entries = 0;
  // Tested entries' lines gather here and go out in large writes; an error line sends them
  // first, so that the two streams keep their order on a terminal.
  std::string lines;
  const auto flushLines = [&] {
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    lines.clear();
  };
  x->OnError = [&](TAwkMain*, const std::string& fn, const std::string&, int code) {
    flushLines();
    std::fflush(stdout);
    // Moving on to the next volume of a set and passing over entries that were not asked for
    // are news, not failures.
    if (code != msg::NextVolume && code != msg::SkippedFile) failed = true;
    std::fprintf(stderr, "arcprobe: %s: %d %s\n", Printable(fn).c_str(), code, MessageText(code).c_str());
  };
  x->OnEnd = [&](TAwkMain*, const std::string& fn, bool ok) {
    ++entries;
    if (!ok) failed = true;
    if (!opt.testOnly || opt.quiet) return;
    // Tested names sit below "/", which stands for the archive's root.
    AppendPrintable(lines, std::string_view(fn).substr(!fn.empty() && fn[0] == '/' ? 1 : 0));
    lines += ok ? ": OK\n" : ": FAILED\n";
    if (lines.size() >= 64 * 1024) flushLines();
  };
  x->SetArchiveFile(opt.archive);
  if (opt.testOnly)
    // Names only label the entries; nothing is written.
    x->SetExtractDir("/");
  else
    x->SetExtractDir(opt.targetDir);
  x->UseStoredDirs = true;
  x->SetFileSpec(opt.spec);
  x->Passwords = opt.passwords;
  try {
    x->ExtractEntries();
  } catch (const E_RAISE&) {
    // Extractors that let archive-level errors leave the run have reported them through OnError.
    failed = true;
  }
  flushLines();
  if (CancelRequested()) failed = true;
  if (!failed) std::printf("%d entries OK\n", entries);
  return failed ? 1 : 0;
}
