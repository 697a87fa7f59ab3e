#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/arc_type.h"
#include "engine/core/archive_input.h"
#include "engine/core/events.h"
#include "engine/detect/detect.h"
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

// Archive file, detected type, walk positions, file specification, cancel flag and events.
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
  // The value written is ignored: the type is detected from ArchiveFile and admitted.
  void SetArcType(TArcType ignored = TArcType::NA);
  void DetectArcType();
  void SetFileSpec(const std::string& spec);

  // Error: OnError, then E_RAISE. Warning: OnError only.
  [[noreturn]] void RaiseArchiveError(const std::string& FN, int ECode, const std::string& VolumeID = "0");
  void ReportArchiveWarning(const std::string& FN, const std::string& VolumeID, int ECode);

 protected:
  // Which types the component's class takes after detection.
  virtual ComponentClass AdmissionClass() const { return ComponentClass::Other; }
  std::string ArchiveFile;
  // The one archive input of this component's runs.
  ArchiveInput Input;
};

// Base of every extractor: target folder, passwords, options, progress and ExtractEntries.
class TUnBase : public TZipCommon {
 public:
  TUnBase();
  ~TUnBase() override;

  std::vector<std::string> Passwords;  // tried in order before OnGetPassword
  TOnGetPassword OnGetPassword;
  TOnProgress OnProgress;
  TProgressNotify ProgressNotify = TProgressNotify::Ten;
  int32_t ExtractedCount = 0;

  TSetDate GetSetDateTo() const { return SetDateTo_; }
  void SetSetDateTo(TSetDate v) { SetDateTo_ = v; }
  const std::string& GetExtractDir() const { return ExtractDir; }
  void SetExtractDir(const std::string& dir);
  // Overwrites and forgets every password held by the component.
  void ClearPasswords();

  // Extracts every entry whose output path matches FileSpec. Each extractor overrides it.
  virtual void ExtractEntries() {}

  // Sets OutputPath for a stored name. Returns false when nothing of the name is left after
  // confinement to the target folder (OutputPath is then empty).
  bool BuildOutputName(const std::string& storedName);
  void DoProgress(uint8_t percent);

  // The folder that relative targets resolve against; the engine never moves the process's own.
  static std::string EngineCurrentFolder();
  static void SetEngineCurrentFolder(const std::string& folder);

 protected:
  std::string ExtractDir;  // always ends in "/" when not empty
  TSetDate SetDateTo_ = TSetDate::OrigDate;
  uint8_t ProgressStepPercent() const { return static_cast<uint8_t>(5 * (static_cast<int>(ProgressNotify) + 1)); }

  // Common steps of ExtractEntries: checks (25139, 25138), opening the archive positioned at
  // ArchiveStart - 1 (25134), clearing Cancel and firing OnActivate; the destructor closes the
  // archive and fires OnDeactivate, also when the run ends by an exception.
  class Run {
   public:
    explicit Run(TUnBase& owner);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

   private:
    TUnBase& owner_;
    EngineRunGuard guard_;
  };

  // Asks the owner about the current OutputPath: OnFileExists (only when the file exists) and
  // OnBegin, in the order the format uses. Returns the final Extract value. Call only after
  // BuildOutputName and a positive MatchFileSpec.
  bool AskOwner(bool fileExistsFirst, int recNum);
};

}  // namespace engine
