#pragma once
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/arc_type.h"
#include "engine/core/admission.h"
#include "engine/core/archive_input.h"
#include "engine/core/detection_hook.h"
#include "engine/core/events.h"
#include "engine/core/safe_path.h"
#include "engine/messages.h"

namespace engine {

// Root of the archive components.
class TAwkMain {
 public:
  virtual ~TAwkMain() = default;
};

// Raised when an engine operation is started from inside a running one.
class EEngineBusy : public std::logic_error {
 public:
  EEngineBusy() : std::logic_error("another archive operation is running") {}
};

// Holds the engine for one operation; only one may run at a time.
class EngineRunGuard {
 public:
  EngineRunGuard();
  ~EngineRunGuard();
  EngineRunGuard(const EngineRunGuard&) = delete;
  EngineRunGuard& operator=(const EngineRunGuard&) = delete;
  static bool Busy();
};

// Archive file, detected type, walk positions, file mask, cancel flag and events.
class TZipCommon : public TAwkMain {
 public:
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TOnBegin OnBegin;
  TOnEnd OnEnd;
  TOnFileExists OnFileExists;
  bool Cancel = false;
  TArcType ArcType = TArcType::NA;
  std::string OutputPath;
  std::string FileSpec;
  bool UseStoredDirs = false;
  TOnError OnError;
  int64_t ArchiveStart = 0;  // one-based position of the archive's first byte
  int64_t ArchiveEnd = 0;
  int64_t HeaderPos = 0;
  int64_t ArchiveSize = 0;
  int64_t HeaderSize = 0;
  // Archive offset named by a self-extracting program's second string resource.
  int64_t SfxArchiveOffset = 0;
  // Entries listed or processed by the current operation; reset when ArchiveFile is set.
  int32_t EntryCount = 0;

  // Reading clears Cancel; writing detects and admits the type.
  const std::string& GetArchiveFile();
  void SetArchiveFile(const std::string& name);
  // Names the archive with what an earlier detection of it found (another component's
  // Detected()): the type is admitted as usual, the file is not read to detect it again.
  void SetArchiveFile(const std::string& name, const DetectResult& known);
  // What the last detection of ArchiveFile found (type NA when none ran).
  const DetectResult& Detected() const { return detected_; }
  // The value written is ignored: the type is detected from ArchiveFile and admitted.
  void SetArcType(TArcType ignored = TArcType::NA);
  // Runs the detection installed by the detect layer on ArchiveFile (NA for no file).
  void DetectArcType();
  void SetFileSpec(const std::string& spec);
  // Whether a walk must stop before its next entry: Cancel is set, or the process asked every
  // run to stop (RequestCancel, e.g. from a signal).
  bool StopRequested() const;

  // Error: OnError, then E_RAISE. Warning: OnError only.
  [[noreturn]] void RaiseArchiveError(const std::string& FN, int ECode, const std::string& VolumeID = "0");
  void ReportArchiveWarning(const std::string& FN, const std::string& VolumeID, int ECode);

 protected:
  // Reports what earlier entries still owe before anything else is reported.
  virtual void ReportDeferred() {}
  // Which types the component's class takes after detection.
  virtual ComponentClass AdmissionClass() const { return ComponentClass::Other; }
  void NameArchive(const std::string& name, const DetectResult* known);
  void TakeDetection(const DetectResult& r);
  // Refuses (NA, no file) a type the component's class does not take.
  void Admit();
  std::string ArchiveFile;
  DetectResult detected_;
  // The one archive input of this component's runs.
  ArchiveInput Input;
};

class CommitQueue;
class EntrySink;
class DecoderCache;
struct MethodEntry;

// Base of every extractor: target folder, passwords, options, progress and ExtractEntries.
// How an extractor is written with it: see the usage note at the top of entry_sink.h.
class TUnBase : public TZipCommon {
 public:
  TUnBase();
  ~TUnBase() override;

  std::vector<std::string> Passwords;  // tried in order before OnGetPassword
  TOnGetPassword OnGetPassword;
  TOnProgress OnProgress;
  TProgressNotify ProgressNotify = TProgressNotify::Ten;
  // When not 0, OnProgress also fires once this many milliseconds have passed since its last
  // firing while an entry is read or written, so an owner that keeps a window alive from it
  // never waits longer on one large entry, however well it is compressed.
  uint32_t ProgressIntervalMs = 0;
  int32_t ExtractedCount = 0;
  // Decode and check every matching entry without writing any file (archive test, fuzzing).
  // The events fire as in extraction, except OnFileExists.
  bool TestOnly = false;
  // The entry that OnBegin and OnFileExists ask about: its stored name confined below the
  // target ("docs/readme.txt"), whether or not the run uses stored folders. Owners that must
  // tell same-named entries of different folders apart read it there.
  std::string StoredPath;
  // When set, asked with StoredPath before an entry matching FileSpec is read: false passes the
  // entry over without an event. The ZIP reader, which finds every entry in the central
  // directory, then never reads the local headers of entries its owner would refuse; the other
  // readers ignore it, so an owner still refuses such entries in OnBegin.
  std::function<bool(const std::string& storedPath)> Wanted;
  // False: folder entries are passed over; a run of chosen entries makes only the folders their
  // files go into.
  bool FolderEntries = true;

  // Called once the owner has set the properties: an empty FileSpec becomes "*.*".
  virtual void Loaded();

  TSetDate GetSetDateTo() const { return SetDateTo_; }
  void SetSetDateTo(TSetDate v) { SetDateTo_ = v; }
  const std::string& GetExtractDir() const { return ExtractDir; }
  void SetExtractDir(const std::string& dir);
  // Overwrites and forgets every password held by the component.
  void ClearPasswords();

  // Extracts every entry whose output path matches FileSpec. Each extractor overrides it.
  virtual void ExtractEntries() {}

  // Sets OutputPath for a stored name. Returns false when nothing of the name is left after
  // confinement to the target folder (OutputPath is then empty). Never moves a current folder.
  bool BuildOutputName(const std::string& storedName);
  void DoProgress(uint8_t percent);

 protected:
  std::string ExtractDir;  // always ends in "/" when not empty
  TSetDate SetDateTo_ = TSetDate::OrigDate;
  // The volume being read, as text ("0" for the first or only one): the VolumeID of the
  // entries' warnings. Extractors of volume sets move it on.
  std::string VolumeId = "0";
  uint8_t ProgressStepPercent() const { return static_cast<uint8_t>(5 * (static_cast<int>(ProgressNotify) + 1)); }

  // Common steps of ExtractEntries: checks (25139, 25138), a relative ExtractDir or archive
  // folder made absolute (once, for the whole run), opening the archive positioned at
  // ArchiveStart - 1 (25134), clearing Cancel and firing OnActivate (or later, through
  // Activate, for formats that check a first header before). The destructor closes the archive
  // and fires OnDeactivate, also when the run ends by an exception.
  class Run {
   public:
    explicit Run(TUnBase& owner, bool activateNow = true);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    void Activate();

   private:
    TUnBase& owner_;
    EngineRunGuard guard_;
    bool activated_ = false;
  };

  // One extraction whose failures reach the owner through OnError only: a Run (activated now,
  // or by `walk` through Run::Activate), then `walk`. An E_RAISE was reported where it was
  // raised and just ends the run; any other failure (memory, a read) is reported as 25135
  // under `failedFile`, read when it happens (a volume set's current part).
  void RunReported(bool activateNow, const std::string& failedFile, const std::function<void(Run&)>& walk);

  // Asks the owner about the current OutputPath: OnFileExists (only when the file exists, and
  // never in TestOnly runs) and OnBegin, in the order the format uses. Returns the final
  // Extract value. Call only after BuildOutputName and a positive MatchFileSpec.
  bool AskOwner(bool fileExistsFirst, int recNum);

  // Entry steps shared by every extractor (usage note in entry_sink.h). Each reports its own
  // warnings under OutputPath; none ends the run.
  // Opens the output of the current OutputPath: a discarding sink in TestOnly runs, else a
  // pending file below the target, its folders made without following any link. False, with
  // warning 25134 given, when the output cannot be created.
  bool OpenEntrySink(EntrySink& sink);
  // Ends a decoded entry. `checkPassed` is the caller's verdict on CRC and size: false gives
  // warning 25117 and drops the output; true commits it (date and mode when given; a failure
  // gives 25125 or 25114). Fires OnEnd with the outcome and returns it.
  bool FinishEntry(EntrySink& sink, bool checkPassed, std::optional<int64_t> mtime = std::nullopt,
                   std::optional<mode_t> mode = std::nullopt);
  // FinishEntry for extractors that go on without its outcome: a small file that passed its
  // check is finished on a helper thread, a large one here; either outcome (warning, OnEnd) is
  // reported once the earlier ones are, in entry order and before anything reported after it.
  // Later entries' OnBegin may come first.
  void FinishEntryLater(EntrySink& sink, bool checkPassed, std::optional<int64_t> mtime = std::nullopt,
                        std::optional<mode_t> mode = std::nullopt);
  // Reports the outcomes of every file still being finished: the normal end of a run that is
  // not RunReported (which does this itself).
  void ReportQueuedOutcomes() { ReportQueued(0); }
  // A decoder or write failure: the warning `code`, the output dropped, OnEnd(false).
  void FailEntry(EntrySink& sink, int code);
  // An entry refused before any output exists: the warning `code`, OnEnd(false).
  void RefuseEntry(int code);

  // An entry whose packed bytes at dataPos one method of the format's table decodes, checked
  // by its CRC-16 and size (LHA, ZOO).
  struct Crc16Entry {
    int64_t dataPos = 0;
    uint64_t packed = 0;
    uint64_t original = 0;
    uint16_t crc = 0;
    bool stored = false;  // progress at every percent, as the copy is quick
    std::optional<int64_t> mtime;
  };
  enum class EntryOutcome { NotDecoded, CheckFailed, Extracted };
  // Refuses the entry when `method` is null (25200, before any output exists), else opens the
  // output, decodes into it and finishes the entry. NotDecoded also when the output cannot be
  // opened or the decoder fails (each reported); CheckFailed when FinishEntry does not pass.
  EntryOutcome ExtractCrc16Entry(const MethodEntry* method, const Crc16Entry& e, DecoderCache& decoders);
  // Creates the folder named by OutputPath when stored folders are used (nothing in TestOnly
  // runs) and the run asks for it: FolderEntries is on and it fits FileSpec. Folders that hold
  // extracted files are made with them. False when not asked for, or with warning 25134 when it
  // cannot be made.
  bool MakeFolderEntry();
  // A progress callback for an entry of `total` bytes (OnProgress at the run's step, or at
  // every percent when forced), for EntrySink::OnWritten or an input's read count.
  std::function<void(uint64_t)> EntryProgress(uint64_t total, bool force = false);
  // OnProgress again at the last percent when ProgressIntervalMs has passed since it last fired.
  void ProgressTick();

 private:
  // The folder that every output of the current run lies below (absolute, ends in "/"); links
  // below it are never followed.
  std::string OutputRoot;
  std::string archiveFolder_;  // the archive's folder made absolute, for the run
  OutputFolder outputFolder_;  // the last output folder, kept open for the next entry
  std::unique_ptr<uint8_t[]> sinkBuffer_;  // every entry's write buffer, made once
  int64_t progressStampNs_ = 0;  // steady clock at the last OnProgress (ProgressIntervalMs)
  uint8_t progressPercent_ = 0;  // the percent it reported
  // The current entry's progress steps (EntryProgress): kept here so that the function it
  // returns holds no more than fits in a std::function without an allocation.
  uint8_t entryStep_ = 0, entryLast_ = 0;
  bool entryForce_ = false;
  std::string ArchiveFolder() const;
  bool OpenOutputFolder(const std::string& below);

  // Files finishing on helper threads (made at the run's first such file, ended with the run)
  // and, in the same order, the output path and volume their outcome is reported under.
  std::unique_ptr<CommitQueue> commits_;
  std::deque<std::pair<std::string, std::string>> deferred_;
  std::unordered_multiset<std::string> deferredPaths_;
  bool reportingDeferred_ = false;
  bool StartCommits();
  // Whether a file still being finished has the name of folder `below` or of one above it.
  bool QueuedAlong(const std::string& below) const;
  // Reports the outcomes of queued files, oldest first: waits until no more than `left` are
  // unreported, and reports those done beyond that too.
  static constexpr size_t kReportDone = SIZE_MAX;
  void ReportQueued(size_t left);
  void ReportDeferred() override { ReportQueued(0); }
  void EndCommits();
};

}  // namespace engine
