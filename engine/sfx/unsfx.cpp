/*
 * Backs TUnSFX. SetArchiveFile detects the program's type and proposes an output name,
 * SetOutFilename adjusts that name, and ConvertToArchive detects again on the opened file and
 * writes through a temporary file that is committed only after ConvertSfxArchive succeeds.
 * ConvertSelfExtractor makes these calls in that order and routes the replace-existing question to
 * the owner's prompts.
 */
#include "engine/sfx/unsfx.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "engine/core/file_identity.h"
#include "engine/detect/detect.h"
#include "engine/core/shared_routines.h"

namespace engine {

namespace {

// stat follows links, so a link to a file counts, and anything that is not a directory passes.
bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// lstat keeps a dangling link counted as existing, so the owner is still asked before it is
// replaced.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Empty when the current folder cannot be read, which leaves the name bare.
std::string WorkingFolder() {
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  return ec ? std::string() : AddBackslash(cwd);
}

// nullptr for every type without an extension here, and SetArchiveFile refuses those types.
const char* ArchiveExtension(TArcType t) {
  switch (t) {
    case TArcType::ArjExe: return ".ARJ";
    case TArcType::ArcExe: return ".ARC";
    case TArcType::BHExe: return ".BH";
    case TArcType::PakExe: return ".PAK";
    case TArcType::RarExe: return ".RAR";
    case TArcType::ZipExe:
    case TArcType::Zip250Exe: return ".ZIP";
    default: return nullptr;
  }
}

// The name part up to its first "." (the folder part is never cut).
std::string NameBeforeFirstDot(const std::string& path) {
  std::string name = ExtractFileName(path);
  // For "setup.v2.exe" this gives "setup"; a name without a dot is kept whole, since find returns
  // npos.
  return name.substr(0, name.find('.'));
}

}  // namespace

void TUnSFX::ClearArchive() {
  ArchiveFile.clear();
  OutFilename.clear();
  DetectArcType();  // NA for no file
}

void TUnSFX::SetArchiveFile(const std::string& name) {
  if (name.empty() || !IsFile(name)) {
    if (!name.empty()) prompts_->Warning(name + "\nFile not found.");
    ClearArchive();
    return;
  }
  ArchiveFile = name;
  DetectArcType();
  // A zero-sized or unrecognised file is refused in the same way as a missing one.
  if (ArcType == TArcType::Unknown || ArchiveSize == 0) {
    prompts_->Warning("Invalid Archive.");
    ClearArchive();
    return;
  }
  const char* extension = ArchiveExtension(ArcType);
  if (!extension) {
    ClearArchive();
    prompts_->Warning("Unsupported or invalid archive type.");
    return;
  }
  // For a ZipExe program "PKZ.EXE" in folder "tools", the proposal is "tools" plus a backslash
  // plus "PKZ.ZIP".
  OutFilename = AddBackslash(ExtractFilePath(name)) + NameBeforeFirstDot(name) + extension;
}

void TUnSFX::SetOutFilename(const std::string& value) {
  const std::string name = ExtractFileName(value);
  // An empty name part, as in a bare folder path, restores the default name.
  if (name.empty()) {
    if (!ArchiveFile.empty()) SetArchiveFile(ArchiveFile);
    return;
  }
  if (ArchiveFile.empty()) {
    prompts_->Information("ArchiveFile must be defined.");
    OutFilename.clear();
    return;
  }
  if (IsFolder(value)) {
    prompts_->Information(value + " is an existing directory.");
    SetArchiveFile(ArchiveFile);
    return;
  }
  const std::string folder = ExtractFilePath(value);
  // A bare name goes beside the program, or into the working folder when the program's name has no
  // folder part.
  if (folder.empty()) {
    const std::string beside = ExtractFilePath(ArchiveFile);
    OutFilename = (beside.empty() ? WorkingFolder() : AddBackslash(beside)) + value;
    return;
  }
  if (IsFolder(folder)) {
    OutFilename = value;
    return;
  }
  if (prompts_->AskYesNo("Directory NOT found, create?")) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (IsFolder(folder)) {
      OutFilename = value;
      return;
    }
    prompts_->Information("Error creating directory: " + folder);
  }
  // Reached when the owner says No or creation failed: only the name part is kept, in the working
  // folder.
  OutFilename = WorkingFolder() + name;
}

SfxStatus TUnSFX::ConvertToArchive() {
  if (ArchiveFile.empty() || OutFilename.empty() || !SfxTypeConverted(ArcType)) return SfxStatus::NotConvertible;
  // The files themselves are compared: another spelling, a link or a different case of the
  // same name must not turn the program into its own output.
  if (ArchiveFile == OutFilename || SameFile(ArchiveFile, OutFilename)) return SfxStatus::SameFile;
  ArchiveInput in;
  if (!in.Open(ArchiveFile)) return SfxStatus::InputError;
  // Detected again on the open file: it may have changed since ArchiveFile was set.
  const DetectResult found = DetectArchiveIn(in, ArchiveFile);
  // A file that no longer detects as a converted type is refused here even though ArchiveFile
  // passed.
  if (!SfxTypeConverted(found.type)) return SfxStatus::NotConvertible;
  if (Exists(OutFilename)) {
    // Without a handler the answer stays false, so an existing output is never replaced.
    bool accept = false;
    if (OnFileExists) {
      accept = true;
      OnFileExists(this, OutFilename, accept);
    }
    if (!accept) return SfxStatus::Declined;
  }
  SfxFileOutput out;
  if (!out.Open(OutFilename)) return SfxStatus::OutputError;
  const SfxStatus s = ConvertSfxArchive(in, {found.type, found.archiveStart, found.sfxArchiveOffset}, out);
  if (s != SfxStatus::Converted) return s;  // the temporary file goes with `out`
  return out.Commit() ? SfxStatus::Converted : SfxStatus::OutputError;
}

SfxStatus ConvertSelfExtractor(const std::string& program, const std::string& out, SfxPrompts& prompts,
                               std::string* written) {
  TUnSFX sfx(&prompts);
  sfx.OnFileExists = [&prompts](TAwkMain*, const std::string& fn, bool& accept) {
    accept = prompts.ReplaceExisting(fn);
  };
  sfx.SetArchiveFile(program);
  if (!out.empty()) sfx.SetOutFilename(out);
  // Set before converting, so a later failure still reports the chosen name; it is empty when
  // SetArchiveFile refused the program.
  if (written) *written = sfx.GetOutFilename();
  return sfx.ConvertToArchive();
}

}  // namespace engine
