#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/entry_io.h"
#include "engine/core/file_stamp.h"
#include "engine/core/file_stream.h"
#include "engine/formats/lha/comp_lha_errors.h"
#include "engine/formats/lha/lha_header_format.h"
#include "engine/formats/lha/lzh_stream_codec.h"

namespace engine {

class EntrySink;
class OutputFolder;

enum class TCompLHAArchiveType : uint8_t { caLHARC, caLHA };  // header level 0 or 1
enum class TCompLHAProcessMode : uint8_t { pmCompress = 0, pmExpand = 1, pmDelete = 2 };
enum class TCompLHAConfirmAnswer { Yes, No, Cancel };

// One entry of the last ScanArchive.
struct TCompLHAFileInfo {
  uint8_t MethodIndex = 0;
  int32_t PackedSize = 0;  // data bytes only
  int32_t OriginalSize = 0;
  uint32_t DateTime = 0;   // DOS date-time, time in the low word
  uint16_t Attributes = 0;
  uint8_t HeaderLevel = 0;
  uint16_t CRC = 0;
  uint32_t DataPosition = 0;  // just behind the header
  bool Encrypted = false;     // the data is scrambled with the password key
};

// Creates LHA archives, adds, replaces and appends entries, deletes entries, and expands or
// verifies them. Every failure is raised as one of the ECompLHA... exceptions; nothing is
// reported through events. The archive on disk is only ever replaced by renaming a complete new
// file over it, so a failed run leaves it byte for byte as it was. Stored names use "\" as the
// folder separator; paths on disk use "/".
class TCompLHA {
 public:
  using FilenameCheckEvent = std::function<void(const std::string& originalFilePath, std::string& newFilePath,
                                                int32_t dateTime, TCompLHAProcessMode mode)>;
  using AfterProcessedEvent = std::function<void(const std::string& originalFilePath,
                                                 const std::string& newFilePath, int32_t dateTime,
                                                 TCompLHAProcessMode mode)>;
  using ShowProgressEvent = std::function<void(int32_t& percentageDone)>;
  // The confirmation box: caption, text; Yes, No or Cancel (question icon).
  using ConfirmEvent = std::function<TCompLHAConfirmAnswer(const std::string& caption, const std::string& text)>;

  TCompLHA();

  FilenameCheckEvent OnCheckFile;
  AfterProcessedEvent OnAfterProcessed;
  ShowProgressEvent OnShowProgress;
  ConfirmEvent OnConfirm;

  const std::string& GetTargetPath() const { return targetPath_; }
  void SetTargetPath(const std::string& path);  // appends "/" to a non-empty value
  bool MakeDirectories = false;
  bool SafeMode = false;
  bool VerifyMode = false;
  TCompLHAArchiveType ArchiveType = TCompLHAArchiveType::caLHARC;
  bool AllowDuplicates = false;
  bool StorePath = false;
  bool ForceUpperCase = false;
  bool ExceptionOnFileError = false;
  std::string ArchiveName;
  // The archive as the job that runs the writer read it ("missing" included): a rebuild or new
  // archive takes the archive's name only while the name still shows that file, and on success
  // this becomes the new archive's stamp. Unset: the file the run finds when it starts.
  std::optional<FileStamp> ArchiveStamp;
  // The permission bits of a new archive (unset: 0666 under the umask).
  std::optional<mode_t> NewArchiveMode;
  TCompLHAMethod CompressionMethod = TCompLHAMethod::colh0;
  std::vector<std::string> FilesToProcess;
  std::vector<std::string> ConfirmMessages;
  bool Confirm = false;
  const std::string& GetTempArchivePath() const { return tempArchivePath_; }
  void SetTempArchivePath(const std::string& path);  // appends "/"
  bool CheckSpaceBeforeExpand = false;
  std::string Password;
  int32_t FileInformationIndex() const { return fileInformationIndex_; }

  bool ScanArchive();
  void CompressFiles();
  void ExpandFiles() { RunExpand(false); }
  void VerifyFiles() { RunExpand(true); }
  void DeleteFiles();
  void FindFiles(std::vector<std::string>& list, std::string folder, bool anyAttribute, const std::string& mask) const;
  // The files a list to compress names: each mask (a name holding "*" or "?" that names no
  // file) replaced by the files it finds, every other entry as it is.
  std::vector<std::string> ExpandMasks(const std::vector<std::string>& list) const;
  // The name a source file is stored under before the file check sees it.
  std::string StoredNameOf(const std::string& source) const;

  // State of the last scan and run.
  std::vector<std::string> EntryNames;
  std::vector<TCompLHAFileInfo> EntryInfos;
  std::vector<std::string> ProcessedFiles;
  bool Cancel = false;
  int32_t LastRatio = 0;
  int32_t LastDuration = 0;  // milliseconds
  bool IsTCompress = false;

  // Name matching as the writer does it (exposed for tests and callers that list archives).
  static bool MatchFileName(const std::string& name, const std::string& mask);
  static bool InFileList(const std::vector<std::string>& list, const std::string& name);

 private:
  struct Source;
  std::string StoredName(const std::string& path) const;
  void ConfirmFile(const std::string& original, std::string& target, TCompLHAProcessMode mode);
  bool UseTempArchivePath() const;
  void AddToArchive(const std::string& archive, std::vector<std::string>& list, TCompLHAMethod method);
  // A mask ending in "/S" (or "/s") reaches into sub-folders: the switch is taken off the mask.
  static bool TakeRecurseSwitch(std::string& mask);
  void CompressList(FileStream& out, std::vector<std::string>& list,
                    TCompLHAMethod method);
  void CompressEntry(FileStream& archive, FileStream& source, uint64_t size, TCompLHAMethod method,
                     LhaHeaderRecord header, const std::string& name);
  // `sources`: the stored names of every file the run was given, taken or not.
  void CopyEntries(FileStream& out, const std::string& oldArchive, bool deleteMode,
                   const std::vector<std::string>& list, const std::set<std::string>& sources = {});
  void DeleteFromArchive(const std::string& archive, std::vector<std::string>& list);
  LzhCodecRun CodecRun() const;

  // Expand side.
  void RunExpand(bool verify);
  void ExpandEntries(FileStream& archive, std::vector<std::string>* list);
  // The entry's output: a file sink for target in `out` (held open until the sink commits), or
  // a discarding one when verifying. False when the file cannot be created.
  bool OpenSink(EntrySink& sink, OutputFolder& out, const std::string& target);
  void ExpandStream(EntryOutput& output, FileStream& archive, const LhaHeaderRecord& header,
                    TCompLHAMethod method, uint16_t storedCrc);
  bool ReadEntryHeader(FileStream& in, LhaHeaderRecord& header, uint16_t& crc, std::string& name);

  std::string targetPath_, tempArchivePath_;
  int32_t fileInformationIndex_ = -1;
};

// Method index of a method id; unknown ids raise ECompLHAUnrecognizedCompressionMethod.
TCompLHAMethod MethodIndex(const std::string& id);

}  // namespace engine
