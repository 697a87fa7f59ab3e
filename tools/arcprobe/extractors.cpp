#include "tools/arcprobe/extractors.h"

#include <cstdio>
#include <filesystem>

#include "engine/arc_type.h"
#include "engine/detect/detect.h"
#include "engine/messages.h"
#include "engine/zip/unzip.h"

using namespace engine;

namespace {

// The extractor for a detected type, set to test instead of writing when asked; null when
// there is none yet.
std::unique_ptr<TUnBase> MakeExtractor(TArcType type, bool testOnly) {
  switch (type) {
    case TArcType::ZIP:
    case TArcType::ZipExe:
    case TArcType::Zip250:
    case TArcType::Zip250Exe: {
      auto z = std::make_unique<TUnZIP>();
      z->TestOnly = testOnly;
      return z;
    }
    default:
      return nullptr;
  }
}

}  // namespace

bool ParseExtractArgs(const std::vector<std::string>& args, bool wantDir, ExtractOptions& opt) {
  std::vector<std::string> plain;
  for (const auto& a : args) {
    if (a.rfind("--password=", 0) == 0)
      opt.passwords.push_back(a.substr(11));
    else
      plain.push_back(a);
  }
  size_t need = wantDir ? 2 : 1;
  if (plain.size() < need || plain.size() > need + 1) {
    std::fprintf(stderr, wantDir ? "usage: arcprobe extract [--password=PW]... ARCHIVE DIR [SPEC]\n"
                                 : "usage: arcprobe test [--password=PW]... ARCHIVE [SPEC]\n");
    return false;
  }
  opt.archive = plain[0];
  // Relative targets would follow the engine's current folder, which moves with each entry.
  if (wantDir) opt.targetDir = std::filesystem::absolute(plain[1]).string();
  if (plain.size() > need) opt.spec = plain[need];
  opt.testOnly = !wantDir;
  return true;
}

int RunExtractor(const ExtractOptions& opt) {
  TArcType type = DetectArchive(opt.archive).type;
  std::unique_ptr<TUnBase> x = MakeExtractor(type, opt.testOnly);
  if (!x) {
    std::fprintf(stderr, "arcprobe: %s: unsupported archive type %s\n", opt.archive.c_str(),
                 std::string(ArcTypeName(type)).c_str());
    return 2;
  }
  bool failed = false;
  int entries = 0;
  x->OnError = [&](TAwkMain*, const std::string& fn, const std::string&, int code) {
    failed = true;
    std::fprintf(stderr, "arcprobe: %s: %d %s\n", fn.c_str(), code, MessageText(code).c_str());
  };
  x->OnEnd = [&](TAwkMain*, const std::string& fn, bool ok) {
    ++entries;
    if (!ok) failed = true;
    // Tested names sit below "/", which stands for the archive's root.
    if (opt.testOnly) std::printf("%s: %s\n", fn.c_str() + (fn.rfind('/', 0) == 0 ? 1 : 0), ok ? "OK" : "FAILED");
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
  x->ExtractEntries();
  if (!failed) std::printf("%d entries OK\n", entries);
  return failed ? 1 : 0;
}
