// lha-add, lha-delete and lha-verify: drive the LHA writer from the command line.
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/formats/lha/comp_lha.h"
#include "tools/arcprobe/commands.h"
#include "tools/arcprobe/extractors.h"

namespace {

// Runs one of the writer's actions and prints every file it processed after `verb`.
int Perform(engine::TCompLHA& lha, void (engine::TCompLHA::*action)(), const char* verb) {
  CatchStopSignals();
  try {
    (lha.*action)();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "arcprobe: %s\n", e.what());
    return 1;
  }
  for (const auto& name : lha.ProcessedFiles) std::printf("%s %s\n", verb, name.c_str());
  return 0;
}

// Options shared by the three commands; returns the index of the first operand.
size_t ParseOptions(const std::vector<std::string>& args, engine::TCompLHA& lha) {
  size_t i = 0;
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    const std::string& a = args[i];
    if (a == "-l0") lha.ArchiveType = engine::TCompLHAArchiveType::caLHARC;
    else if (a == "-l1") lha.ArchiveType = engine::TCompLHAArchiveType::caLHA;
    else if (a == "-m0") lha.CompressionMethod = engine::TCompLHAMethod::colh0;
    else if (a == "-m1") lha.CompressionMethod = engine::TCompLHAMethod::colh1;
    else if (a == "-m5") lha.CompressionMethod = engine::TCompLHAMethod::colh5;
    else if (a == "-a") lha.AllowDuplicates = true;
    else if (a == "-u") lha.ForceUpperCase = true;
    else if (a.rfind("-p", 0) == 0) lha.Password = a.substr(2);
    else if (a.rfind("-C", 0) == 0) {  // store paths relative to this folder
      lha.StorePath = true;
      lha.SetTargetPath(a.substr(2));
    } else break;
  }
  return i;
}

}  // namespace

// arcprobe lha-add [-l0|-l1] [-m0|-m1|-m5] [-a] [-u] [-pPASSWORD] [-CBASE] ARCHIVE FILES...
int CmdLhaAdd(const std::vector<std::string>& args) {
  engine::TCompLHA lha;
  lha.ArchiveType = engine::TCompLHAArchiveType::caLHA;
  lha.CompressionMethod = engine::TCompLHAMethod::colh5;
  lha.ExceptionOnFileError = true;
  size_t i = ParseOptions(args, lha);
  if (args.size() < i + 2) {
    std::fprintf(stderr, "usage: arcprobe lha-add [options] ARCHIVE FILES...\n");
    return 2;
  }
  lha.ArchiveName = args[i];
  lha.FilesToProcess.assign(args.begin() + static_cast<ptrdiff_t>(i) + 1, args.end());
  const std::vector<std::string> named(args.begin() + static_cast<ptrdiff_t>(i) + 1, args.end());
  // The writer passes over sources it cannot take (missing, no plain file) without a word;
  // the driver names them.
  std::set<std::string> added;
  lha.OnAfterProcessed = [&](const std::string& source, const std::string&, int32_t, engine::TCompLHAProcessMode) {
    added.insert(source);
  };
  const int rc = Perform(lha, &engine::TCompLHA::CompressFiles, "added");
  if (rc != 0) return rc;
  for (const std::string& source : named)
    if (source.find_first_of("*?") == std::string::npos && !added.count(source))
      std::fprintf(stderr, "arcprobe: %s: not added (missing, or not a plain file)\n", source.c_str());
  if (lha.ProcessedFiles.empty()) {
    std::fprintf(stderr, "arcprobe: nothing added\n");
    return 1;
  }
  return 0;
}

// arcprobe lha-delete ARCHIVE MASK...
int CmdLhaDelete(const std::vector<std::string>& args) {
  engine::TCompLHA lha;
  size_t i = ParseOptions(args, lha);
  if (args.size() < i + 2) {
    std::fprintf(stderr, "usage: arcprobe lha-delete ARCHIVE MASK...\n");
    return 2;
  }
  lha.ArchiveName = args[i];
  lha.FilesToProcess.assign(args.begin() + static_cast<ptrdiff_t>(i) + 1, args.end());
  return Perform(lha, &engine::TCompLHA::DeleteFiles, "deleted");
}

// arcprobe lha-verify [-pPASSWORD] ARCHIVE
int CmdLhaVerify(const std::vector<std::string>& args) {
  engine::TCompLHA lha;
  size_t i = ParseOptions(args, lha);
  if (args.size() != i + 1) {
    std::fprintf(stderr, "usage: arcprobe lha-verify ARCHIVE\n");
    return 2;
  }
  lha.ArchiveName = args[i];
  return Perform(lha, &engine::TCompLHA::VerifyFiles, "ok");
}
