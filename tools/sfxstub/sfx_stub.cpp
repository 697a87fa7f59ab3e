// The self-extracting stub: a program that unpacks the archive appended to its own file.
// Parcelon's Make Self Exe writes this program's bytes followed by an archive; run, the result
// extracts into the current folder (or -d DIR), or tests its entries with -t.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/entry_sink.h"
#include "engine/detect/detect.h"
#include "engine/format_table.h"
#include "engine/messages.h"

using namespace engine;

namespace {

struct Options {
  std::string dir = ".";
  bool overwrite = false;
  bool test = false;
};

constexpr const char* kUsage =
    "usage: %s [-t] [-o] [-d DIR]\n"
    "  extracts the archive held in this program into the current folder\n"
    "  -d DIR  extract into DIR (made when missing)\n"
    "  -o      overwrite existing files (never done otherwise)\n"
    "  -t      test the entries, write nothing\n";

// 0: run; 1: help shown; 2: bad arguments.
int ParseArgs(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o") {
      opt.overwrite = true;
    } else if (a == "-t") {
      opt.test = true;
    } else if (a == "-d" && i + 1 < argc && argv[i + 1][0] != '\0') {
      opt.dir = argv[++i];
    } else if (a == "-h" || a == "--help") {
      std::printf(kUsage, argv[0]);
      return 1;
    } else {
      std::fprintf(stderr, kUsage, argv[0]);
      return 2;
    }
  }
  return 0;
}

// The file this program was started from: the kernel's link names it even when the program
// was started through a relative path or another link.
std::string OwnFile(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(argv0) : self.string();
}

// The name as the archive stores it below the target (output paths are target + name).
const char* BelowTarget(const std::string& path, const std::string& target) {
  return path.compare(0, target.size(), target) == 0 ? path.c_str() + target.size() : path.c_str();
}

void CancelOnSignal(int) { RequestCancel(); }

// Interrupting the program drops the entry being written; nothing half-written stays.
void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = CancelOnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGHUP}) sigaction(sig, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (int parsed = ParseArgs(argc, argv, opt)) return parsed == 1 ? 0 : 2;
  CatchStopSignals();
  const std::string self = OwnFile(argv[0]);
  const TArcType type = DetectArchive(self).type;
  std::unique_ptr<TUnBase> x = MakeExtractorFor(type);
  if (!x) {
    std::fprintf(stderr, "%s: no archive that can be extracted is attached to this program\n", argv[0]);
    return 2;
  }

  std::string target = "/";  // a test writes nothing; names only label the entries
  if (!opt.test) {
    std::error_code ec;
    std::filesystem::create_directories(opt.dir, ec);
    auto abs = std::filesystem::absolute(opt.dir, ec);
    if (ec || !std::filesystem::is_directory(abs, ec)) {
      std::fprintf(stderr, "%s: cannot use the folder %s\n", argv[0], opt.dir.c_str());
      return 1;
    }
    target = abs.lexically_normal().string();
    if (target.back() != '/') target += '/';
  }

  bool failed = false;
  int done = 0;
  x->TestOnly = opt.test;
  x->UseStoredDirs = true;
  x->OnError = [&](TAwkMain*, const std::string& fn, const std::string&, int code) {
    failed = true;
    std::fprintf(stderr, "%s: %s\n", BelowTarget(fn, target), MessageText(code).c_str());
  };
  x->OnFileExists = [&](TAwkMain*, const std::string& fn, bool& accept) {
    accept = opt.overwrite;
    if (!accept) {
      failed = true;
      std::fprintf(stderr, "%s: exists, not replaced (-o replaces)\n", BelowTarget(fn, target));
    }
  };
  x->OnEnd = [&](TAwkMain*, const std::string& fn, bool ok) {
    if (!ok) failed = true;
    else ++done;
    if (opt.test)
      std::printf("%s: %s\n", BelowTarget(fn, target), ok ? "OK" : "FAILED");
    else if (ok)
      std::printf("%s\n", BelowTarget(fn, target));
  };
  x->SetArchiveFile(self);
  x->SetExtractDir(target);
  x->SetFileSpec("*.*");
  try {
    x->ExtractEntries();
  } catch (const E_RAISE&) {
    failed = true;  // reported through OnError where it was raised
  } catch (const std::exception& e) {
    failed = true;
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
  }
  if (CancelRequested()) failed = true;
  std::fflush(stdout);
  if (failed) {
    std::fprintf(stderr, "%s: %d entries %s, some failed\n", argv[0], done, opt.test ? "tested" : "extracted");
    return 1;
  }
  std::printf("%d entries %s\n", done, opt.test ? "OK" : "extracted");
  return 0;
}
