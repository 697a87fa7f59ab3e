#include "engine/core/components.h"

#include <unistd.h>

#include <filesystem>

#include "engine/core/safe_path.h"
#include "engine/core/shared_routines.h"
#include "engine/zip_crypt.h"

namespace engine {

namespace {
bool g_busy = false;

std::string& CurrentFolder() {
  static std::string folder = [] {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string("/") : AddBackslash(p.string());
  }();
  return folder;
}
}  // namespace

EngineRunGuard::EngineRunGuard() {
  if (g_busy) throw EEngineBusy();
  g_busy = true;
}
EngineRunGuard::~EngineRunGuard() { g_busy = false; }
bool EngineRunGuard::Busy() { return g_busy; }

// ---- TZipCommon ----

const std::string& TZipCommon::GetArchiveFile() {
  Cancel = false;
  return ArchiveFile;
}

void TZipCommon::SetArchiveFile(const std::string& name) {
  if (!name.empty()) {
    ArchiveStart = 1;
    EntryCount = 0;
    if (FileExistsByFind(name)) {
      ArchiveFile = name;
    } else {
      ArchiveFile.clear();
      ArchiveSize = 0;
      HeaderSize = 0;
    }
  }
  if (!ArchiveFile.empty())
    SetArcType();
  else
    ArcType = TArcType::NA;
}

void TZipCommon::DetectArcType() {
  if (ArchiveFile.empty()) {
    ArcType = TArcType::NA;
    return;
  }
  EngineRunGuard guard;
  DetectResult r = DetectArchive(ArchiveFile);
  ArcType = r.type;
  ArchiveStart = r.archiveStart;
  ArchiveSize = r.archiveSize;
  SfxArchiveOffset = r.sfxArchiveOffset;
}

void TZipCommon::SetArcType(TArcType) {
  DetectArcType();
  if (!ClassTakesType(AdmissionClass(), ArcType)) {
    ArcType = TArcType::NA;
    ArchiveFile.clear();
  }
}

void TZipCommon::SetFileSpec(const std::string& spec) {
  std::string s = spec;
  size_t p = s.find_last_of("\\/:");
  FileSpec = p == std::string::npos ? s : s.substr(p + 1);
}

void TZipCommon::RaiseArchiveError(const std::string& FN, int ECode, const std::string& VolumeID) {
  if (OnError) OnError(this, FN, VolumeID, ECode);
  throw E_RAISE(ECode);
}

void TZipCommon::ReportArchiveWarning(const std::string& FN, const std::string& VolumeID, int ECode) {
  if (OnError) OnError(this, FN, VolumeID, ECode);
}

// ---- TUnBase ----

TUnBase::TUnBase() {
  ProgressNotify = TProgressNotify::Ten;
  FileSpec = "*.*";
  SetSetDateTo(TSetDate::OrigDate);
  UseStoredDirs = false;
  Cancel = false;
}

TUnBase::~TUnBase() { ClearPasswords(); }

void TUnBase::ClearPasswords() {
  for (auto& p : Passwords) WipeSecret(p);
  Passwords.clear();
}

void TUnBase::SetExtractDir(const std::string& dir) {
  if (!dir.empty())
    ExtractDir = AddBackslash(ConvertSlashes(dir));
  else if (!ArchiveFile.empty())
    ExtractDir = AddBackslash(ExtractFilePath(ArchiveFile));
  else
    ExtractDir.clear();
}

std::string TUnBase::EngineCurrentFolder() { return CurrentFolder(); }
void TUnBase::SetEngineCurrentFolder(const std::string& folder) { CurrentFolder() = AddBackslash(folder); }

namespace {
// A relative folder is taken from the engine's current folder.
std::string Absolute(const std::string& folder) {
  if (!folder.empty() && folder[0] == '/') return folder;
  return CurrentFolder() + folder;
}
}  // namespace

bool TUnBase::BuildOutputName(const std::string& storedName) {
  OutputPath.clear();
  if (storedName.empty()) return false;
  std::string n = storedName;
  std::string dirAsStored = ExtractDir;
  if (!dirAsStored.empty() && n.size() > dirAsStored.size() && n.compare(0, dirAsStored.size(), dirAsStored) == 0)
    n.erase(0, dirAsStored.size());
  // Whatever the archive says, the name ends up below the target folder.
  std::string p = ConfineStoredName(n);
  if (!p.empty() && p.back() == '/') p.pop_back();
  std::string folderPart = ExtractFilePath(p);
  std::string namePart = ExtractFileName(p);
  if (namePart.empty()) return false;

  if (ExtractDir.empty() && !folderPart.empty()) {
    // The first stored folder becomes the target for the following entries; it is anchored
    // at the archive's folder so it cannot name a place of its own choosing.
    std::string base = ArchiveFile.empty() ? CurrentFolder() : Absolute(ExtractFilePath(ArchiveFile));
    SetExtractDir(AddBackslash(base) + folderPart);
    folderPart.clear();  // the adopted folder already holds it
  }
  std::string d;
  if (!ExtractDir.empty()) {
    d = Absolute(ExtractDir);
    if (UseStoredDirs) d += folderPart;
  } else {
    d = ArchiveFile.empty() ? CurrentFolder() : Absolute(AddBackslash(ExtractFilePath(ArchiveFile)));
    d = AddBackslash(d);
    if (UseStoredDirs) d += folderPart;
  }
  OutputPath = AddBackslash(d) + namePart;
  std::string outFolder = ExtractFilePath(OutputPath);
  std::error_code ec;
  if (std::filesystem::is_directory(outFolder, ec)) CurrentFolder() = outFolder;
  return true;
}

void TUnBase::DoProgress(uint8_t percent) {
  if (OnProgress) OnProgress(this, OutputPath, percent);
}

bool TUnBase::AskOwner(bool fileExistsFirst, int recNum) {
  bool extract = true;
  auto askExists = [&] {
    if (extract && OnFileExists && FileExistsByFind(OutputPath)) OnFileExists(this, OutputPath, extract);
  };
  auto askBegin = [&] {
    if (extract && OnBegin) OnBegin(this, OutputPath, recNum, extract);
  };
  if (fileExistsFirst) {
    askExists();
    askBegin();
  } else {
    askBegin();
    askExists();
  }
  return extract;
}

TUnBase::Run::Run(TUnBase& owner) : owner_(owner) {
  if (owner.ArchiveFile.empty()) owner.RaiseArchiveError(owner.ArchiveFile, msg::InvalidFileName);
  if (!ClassTakesType(owner.AdmissionClass(), owner.ArcType) || owner.ArcType == TArcType::NA)
    owner.RaiseArchiveError(owner.ArchiveFile, msg::InvalidArchive);
  if (!owner.Input.Open(owner.ArchiveFile)) owner.RaiseArchiveError(owner.ArchiveFile, msg::OpenError);
  if (owner.ArchiveStart > 1) owner.Input.Seek(owner.ArchiveStart - 1);
  owner.Cancel = false;
  if (owner.OnActivate) owner.OnActivate(&owner);
}

TUnBase::Run::~Run() {
  owner_.Input.Close();
  if (owner_.OnDeactivate) owner_.OnDeactivate(&owner_);
}

}  // namespace engine
