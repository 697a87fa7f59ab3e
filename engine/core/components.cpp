#include "engine/core/components.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>

#include "engine/core/commit_queue.h"
#include "engine/core/detection_hook.h"
#include "engine/core/entry_sink.h"
#include "engine/core/path_parts.h"
#include "engine/core/safe_path.h"
#include "engine/core/shared_routines.h"

namespace engine {

namespace {
bool g_busy = false;

// A relative folder resolved against the process's current folder (read, never changed).
std::string Absolute(const std::string& folder) {
  if (!folder.empty() && folder[0] == '/') return folder;
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return AddBackslash(ec ? std::string("/") : cwd.string()) + folder;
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

bool TZipCommon::StopRequested() const { return Cancel || CancelRequested(); }

void TZipCommon::SetArchiveFile(const std::string& name) { NameArchive(name, nullptr); }

void TZipCommon::SetArchiveFile(const std::string& name, const DetectResult& known) { NameArchive(name, &known); }

void TZipCommon::NameArchive(const std::string& name, const DetectResult* known) {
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
  if (ArchiveFile.empty()) {
    ArcType = TArcType::NA;
    detected_ = DetectResult();
    return;
  }
  if (known)
    TakeDetection(*known);
  else
    DetectArcType();
  Admit();
}

void TZipCommon::SetArcType(TArcType) {
  DetectArcType();
  Admit();
}

void TZipCommon::Admit() {
  if (!ClassTakesType(AdmissionClass(), ArcType)) {
    ArcType = TArcType::NA;
    ArchiveFile.clear();
  }
}

void TZipCommon::DetectArcType() {
  if (ArchiveFile.empty()) {
    ArcType = TArcType::NA;
    detected_ = DetectResult();
    return;
  }
  EngineRunGuard guard;
  TakeDetection(DetectInstalled(ArchiveFile));
}

void TZipCommon::TakeDetection(const DetectResult& r) {
  detected_ = r;
  ArcType = r.type;
  ArchiveStart = r.archiveStart;
  ArchiveSize = r.archiveSize;
  SfxArchiveOffset = r.sfxArchiveOffset;
}

void TZipCommon::SetFileSpec(const std::string& spec) { FileSpec = StoredNamePart(spec); }

void TZipCommon::RaiseArchiveError(const std::string& FN, int ECode, const std::string& VolumeID) {
  ReportDeferred();
  if (OnError) OnError(this, FN, VolumeID, ECode);
  throw E_RAISE(ECode);
}

void TZipCommon::ReportArchiveWarning(const std::string& FN, const std::string& VolumeID, int ECode) {
  ReportDeferred();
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

void TUnBase::Loaded() {
  if (FileSpec.empty()) FileSpec = "*.*";
}

bool TUnBase::BuildOutputName(const std::string& storedName) {
  OutputPath.clear();
  StoredPath.clear();
  if (storedName.empty()) return false;
  // Called for every entry: OutputPath and StoredPath keep their capacity from entry to entry.
  std::string_view n = storedName;
  if (!ExtractDir.empty() && n.size() > ExtractDir.size() && n.compare(0, ExtractDir.size(), ExtractDir) == 0)
    n.remove_prefix(ExtractDir.size());
  // Whatever the archive says, the name ends up below the target folder.
  ConfineStoredNameInto(StoredPath, n);
  if (!StoredPath.empty() && StoredPath.back() == '/') StoredPath.pop_back();
  // The confined name separates with "/" only.
  const std::string_view whole = StoredPath;
  const size_t slash = whole.rfind('/');
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view folderPart = whole.substr(0, nameStart);
  const std::string_view namePart = whole.substr(nameStart);
  if (namePart.empty()) return false;

  if (ExtractDir.empty() && !folderPart.empty()) {
    // The first stored folder becomes the target for the following entries; it is anchored
    // at the archive's folder so it cannot name a place of its own choosing.
    SetExtractDir(ArchiveFolder() + std::string(folderPart));
    folderPart = {};  // the adopted folder already holds it
  }
  if (ExtractDir.empty())
    OutputPath = ArchiveFolder();
  else if (ExtractDir[0] == '/')
    OutputPath = ExtractDir;
  else
    OutputPath = Absolute(ExtractDir);
  if (UseStoredDirs) OutputPath += folderPart;
  if (!OutputPath.empty() && OutputPath.back() != '/') OutputPath += '/';
  OutputPath += namePart;
  return true;
}

std::string TUnBase::ArchiveFolder() const {
  return archiveFolder_.empty() ? AddBackslash(Absolute(ExtractFilePath(ArchiveFile))) : archiveFolder_;
}

namespace {
int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void TUnBase::DoProgress(uint8_t percent) {
  if (ProgressIntervalMs != 0) {
    progressPercent_ = percent;
    progressStampNs_ = SteadyNs();
  }
  if (OnProgress) OnProgress(this, OutputPath, percent);
}

void TUnBase::ProgressTick() {
  if (ProgressIntervalMs == 0 || !OnProgress) return;
  if (SteadyNs() - progressStampNs_ >= static_cast<int64_t>(ProgressIntervalMs) * 1000000) DoProgress(progressPercent_);
}

bool TUnBase::AskOwner(bool fileExistsFirst, int recNum) {
  bool extract = true;
  auto askExists = [&] {
    if (!extract || TestOnly || !OnFileExists) return;
    // A file still being finished under this name exists for the question.
    if (deferredPaths_.count(OutputPath)) ReportQueued(0);
    // A link at the name is something there, even when it points nowhere.
    struct stat st;
    if (FileExistsByFind(OutputPath) || ::lstat(OutputPath.c_str(), &st) == 0) OnFileExists(this, OutputPath, extract);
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

bool TUnBase::OpenOutputFolder(const std::string& below) {
  if (outputFolder_.IsOpen() && outputFolder_.Root() == OutputRoot && outputFolder_.Below() == below) return true;
  // A folder of the name of an earlier file still being finished is made (or found to be that
  // file) once the file has its name, as in a run that finishes each entry before the next.
  if (QueuedAlong(below)) ReportQueued(0);
  return outputFolder_.Open(OutputRoot, below, true);
}

bool TUnBase::OpenEntrySink(EntrySink& sink) {
  sink.SetCancelFlag(&Cancel);
  // A well compressed entry reads little and writes much: the clock is asked on output too.
  progressPercent_ = 0;
  if (ProgressIntervalMs != 0) sink.OnTick = [this] { ProgressTick(); };
  // A large file waits for the small ones queued before it: a disk filled by it must not fail
  // an earlier entry.
  sink.BeforeDisk = [this] { ReportQueued(0); };
  if (TestOnly) {
    sink.OpenDiscard();
    return true;
  }
  std::string folder, name;
  if (!sinkBuffer_) sinkBuffer_.reset(new uint8_t[kSinkBufferSize]);
  if (OutputRoot.empty() || !SplitBelowRoot(OutputRoot, OutputPath, folder, name) || !OpenOutputFolder(folder) ||
      !sink.OpenFile(outputFolder_, name, {sinkBuffer_.get(), kSinkBufferSize})) {
    outputFolder_.Close();
    ReportArchiveWarning(OutputPath, VolumeId, msg::OpenError);
    return false;
  }
  return true;
}

bool TUnBase::FinishEntry(EntrySink& sink, bool checkPassed, std::optional<int64_t> mtime,
                          std::optional<mode_t> mode) {
  ReportQueued(0);
  int err = checkPassed ? sink.Commit(mtime, mode) : msg::CrcFailed;
  if (err) {
    sink.Drop();
    ReportArchiveWarning(OutputPath, VolumeId, err);
  }
  if (OnEnd) OnEnd(this, OutputPath, err == 0);
  return err == 0;
}

void TUnBase::FailEntry(EntrySink& sink, int code) {
  ReportQueued(0);
  sink.Drop();
  ReportArchiveWarning(OutputPath, VolumeId, code);
  if (OnEnd) OnEnd(this, OutputPath, false);
}

void TUnBase::RefuseEntry(int code) {
  ReportQueued(0);
  ReportArchiveWarning(OutputPath, VolumeId, code);
  if (OnEnd) OnEnd(this, OutputPath, false);
}

void TUnBase::FinishEntryLater(EntrySink& sink, bool checkPassed, std::optional<int64_t> mtime,
                               std::optional<mode_t> mode) {
  const bool small = CommitQueue::Takes(sink);
  if (!checkPassed || (small ? !StartCommits() : !commits_ || commits_->Empty())) {
    FinishEntry(sink, checkPassed, mtime, mode);
    return;
  }
  // An earlier file of the same name is named first, so the later one replaces it.
  if (deferredPaths_.count(OutputPath)) ReportQueued(0);
  ReportQueued(kReportDone);
  if (small) {
    while (commits_->Full()) ReportQueued(deferred_.size() - 1);
    commits_->Push(sink, mtime, mode);
  } else {
    // A large file is finished here; its outcome waits for the earlier ones, not its commit.
    commits_->PushDone(sink.Commit(mtime, mode));
  }
  deferred_.emplace_back(OutputPath, VolumeId);
  deferredPaths_.insert(OutputPath);
}

bool TUnBase::QueuedAlong(const std::string& below) const {
  if (deferredPaths_.empty()) return false;
  const std::string path = OutputRoot + below;
  for (size_t end = OutputRoot.size(); end <= path.size(); ++end)
    if ((end == path.size() || path[end] == '/') && deferredPaths_.count(path.substr(0, end))) return true;
  return false;
}

bool TUnBase::StartCommits() {
  if (commits_) return true;
  // The helpers overlap kernel work with decoding. On one processor one helper still runs, so
  // that such a machine takes (and tests) the same path as every other.
  const unsigned cpus = std::thread::hardware_concurrency();
  const unsigned helpers = std::clamp(cpus > 1 ? cpus - 1 : 1u, 1u, 3u);
  auto queue = std::make_unique<CommitQueue>(helpers);
  if (!queue->Running()) return false;
  commits_ = std::move(queue);
  return true;
}

void TUnBase::ReportQueued(size_t left) {
  if (!commits_ || reportingDeferred_) return;
  // Reporting one outcome must not report the next ones before it.
  reportingDeferred_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{reportingDeferred_};
  auto take = [&]() -> std::optional<int> {
    const bool wait = deferred_.size() > left;
    if (!wait || ProgressIntervalMs == 0 || !OnProgress) return commits_->TakeOldest(wait);
    // The owner's window lives on progress events: a slow disk finishing a file does not stop
    // them either.
    for (;;) {
      if (std::optional<int> outcome = commits_->TakeOldestWithin(std::chrono::milliseconds(ProgressIntervalMs)))
        return outcome;
      if (commits_->Empty()) return std::nullopt;
      ProgressTick();
    }
  };
  while (std::optional<int> outcome = take()) {
    auto [path, volume] = std::move(deferred_.front());
    deferred_.pop_front();
    deferredPaths_.erase(deferredPaths_.find(path));
    if (*outcome) ReportArchiveWarning(path, volume, *outcome);
    if (OnEnd) OnEnd(this, path, *outcome == 0);
  }
}

void TUnBase::EndCommits() {
  // Files still queued (a run left by an exception) are finished, named or dropped, unreported.
  commits_.reset();
  deferred_.clear();
  deferredPaths_.clear();
}

bool TUnBase::MakeFolderEntry() {
  if (!FolderEntries || !MatchFileSpec(OutputPath, FileSpec)) return false;
  if (TestOnly || !UseStoredDirs) return true;
  std::string folder, name;
  // Opened as the output folder: the entries that follow mostly go into it.
  if (OutputRoot.empty() || !SplitBelowRoot(OutputRoot, OutputPath, folder, name) ||
      !OpenOutputFolder(folder.empty() ? name : folder + "/" + name)) {
    outputFolder_.Close();
    ReportArchiveWarning(OutputPath, VolumeId, msg::OpenError);
    return false;
  }
  return true;
}

std::function<void(uint64_t)> TUnBase::EntryProgress(uint64_t total, bool force) {
  // Nobody listening (the clock only serves OnProgress too): no call per read or write.
  if (!OnProgress) return {};
  // One entry at a time: its steps live in the component.
  entryLast_ = 0;
  entryStep_ = ProgressStepPercent();
  entryForce_ = force;
  return [this, total](uint64_t done) {
    if (ProgressStep(entryForce_, entryStep_, entryLast_, static_cast<int64_t>(total), static_cast<int64_t>(done))) {
      DoProgress(entryLast_);
    } else if (ProgressIntervalMs != 0) {
      progressPercent_ = entryLast_;
      ProgressTick();
    }
  };
}

void TUnBase::RunReported(bool activateNow, const std::string& failedFile, const std::function<void(Run&)>& walk) {
  try {
    Run run(*this, activateNow);
    try {
      walk(run);
      ReportQueued(0);
    } catch (const E_RAISE&) {
      throw;
    } catch (const std::exception&) {
      // A failed read or an exhausted system: reported here, never thrown at the owner.
      RaiseArchiveError(failedFile, msg::ReadError, VolumeId);
    }
  } catch (const E_RAISE&) {
    // Reported through OnError where it was raised; the run ends here.
  }
}

TUnBase::Run::Run(TUnBase& owner, bool activateNow) : owner_(owner) {
  if (owner.ArchiveFile.empty()) owner.RaiseArchiveError(owner.ArchiveFile, msg::InvalidFileName);
  if (!ClassTakesType(owner.AdmissionClass(), owner.ArcType) || owner.ArcType == TArcType::NA)
    owner.RaiseArchiveError(owner.ArchiveFile, msg::InvalidArchive);
  // Relative names are resolved once here: nothing in the run depends on a current folder.
  if (!owner.ExtractDir.empty()) owner.ExtractDir = AddBackslash(Absolute(owner.ExtractDir));
  owner.archiveFolder_ = AddBackslash(Absolute(ExtractFilePath(owner.ArchiveFile)));
  owner.OutputRoot = owner.ExtractDir.empty() ? owner.archiveFolder_ : owner.ExtractDir;
  owner.outputFolder_.Close();
  if (!owner.Input.Open(owner.ArchiveFile)) {
    owner.archiveFolder_.clear();  // no run: names are resolved afresh
    owner.RaiseArchiveError(owner.ArchiveFile, msg::OpenError);
  }
  if (owner.ArchiveStart > 1) owner.Input.Seek(owner.ArchiveStart - 1);
  owner.Cancel = false;
  if (activateNow) Activate();
}

void TUnBase::Run::Activate() {
  if (activated_) return;
  activated_ = true;
  if (owner_.OnActivate) owner_.OnActivate(&owner_);
}

TUnBase::Run::~Run() {
  owner_.EndCommits();
  owner_.Input.Close();
  owner_.outputFolder_.Close();
  owner_.OutputRoot.clear();
  owner_.archiveFolder_.clear();
  if (owner_.OnDeactivate) owner_.OnDeactivate(&owner_);
}

}  // namespace engine
