#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/components.h"
#include "engine/core/date_time.h"
#include "engine/core/events.h"
#include "engine/core/file_stamp.h"
#include "engine/formats/bh/bh_header.h"

namespace engine {

enum class TMethod : uint8_t { mtStore, mtFuse };        // header method 0 or 1
enum class TSwitch : uint8_t { swAdd, swMove, swDelete };  // move: add, then delete the added files

// The BH archive writer: creates BH archives, adds files to them, moves files into them and
// deletes entries from them. A run builds the complete new archive (a self-extracting
// archive's program part, the surviving old entries, the new entries, the trailer) in a
// temporary file beside the archive and renames it over the archive only when every step
// succeeded, so a failed or refused run leaves the archive byte for byte as it was. Errors and
// warnings reach the owner through OnError with the engine's ids; no exception leaves a run.
// Folders are always passed explicitly: no run moves the process's current folder.
class TBlakHole : public TZipCommon {
 public:
  TBlakHole();
  ~TBlakHole() override;

  // A name in a folder that does not exist raises 25119 (after OnError). An existing file must
  // be a BH archive (else OnMessageDialog "NOT a BlakHole archive" and the name is cleared); a
  // new name without "." gets "." + DefaultExt.
  void SetArchiveFile(const std::string& Value);
  using TZipCommon::GetArchiveFile;

  // Base folder for FileSpec lines without a folder; always ends in "/". Empty or not a folder
  // means the process's current folder (read when set).
  std::string GetDefaultDir();
  void SetDefaultDir(const std::string& Value);
  std::string GetDefaultExt();
  void SetDefaultExt(const std::string& Value);

  bool DupeFiles = false;
  // The archive as the job that runs the writer read it ("missing" included): the run's result
  // takes the archive's name only while the name still shows that file, and on success this
  // becomes the new archive's stamp. Unset: the file the run finds when it starts.
  std::optional<FileStamp> ArchiveStamp;
  // The permission bits of a new archive (unset: 0666 under the umask).
  std::optional<mode_t> NewArchiveMode;
  // Masks of files never added (a mask with a folder applies to that folder only). Lines may
  // be appended directly; the setter drops empty lines and turns "\" into "/".
  std::vector<std::string> ExcludeSpec;
  void SetExcludeSpec(const std::vector<std::string>& Value);
  // Files or masks to add or move (with or without folder), or masks of entries to delete.
  // Lines may be appended directly (they keep their folders); the setter keeps only the
  // file-name part of each non-empty line.
  std::vector<std::string> FileSpec;
  void SetFileSpec(const std::vector<std::string>& Value);
  // swDelete: the FileSpec lines are stored names, each deleting the entry of exactly that name
  // ("\" and "/" alike), never taken as masks. swAdd and swMove: a file meets only the entry of
  // its own spelling, so "notes.txt" is not taken for the entry "Notes.txt" (names differ by case).
  bool ExactNames = false;
  TMethod Method = TMethod::mtFuse;
  // When set, new entries are encrypted. Their data is always a Fuse stream then, since the
  // format leaves stored data in clear.
  std::string Password;
  TProgressNotify ProgressNotify = TProgressNotify::Ten;
  bool RecurseDirs = false;  // also search DefaultDir's immediate sub-folders
  bool StoreDirs = false;    // names carry the file's full folder
  TSwitch Switch = TSwitch::swAdd;

  TOnRead OnRead;
  TOnProgress OnProgress;
  TOnRecurseDir OnRecurseDir;
  // The information box of the setter ("NOT a BlakHole archive").
  std::function<void(const std::string& Text)> OnMessageDialog;

  // Runs Switch over FileSpec.
  void ProcessArchive();

  static bool IsValidHeader(const BhHeader& h) { return h.IsValid(); }

  // Walks the entries of ArchiveFile from its archive start and fires OnRead(Self, n) for each,
  // n counting from 1, with the entry fields set (Parcelpeek re-reads an archive's own entries
  // this way to compress them again). FileName is the stored name as extraction writes it,
  // confined to a relative path (drive, leading separators, "." and ".." removed), with
  // StoreDirs below SearchFolder. An
  // entry without a date leaves FileDate at 0. Stream errors end the walk with the warning
  // 25135; a name cut short raises 25135 (after OnError). Without an OnRead handler the first
  // entry gives the warning 25170 and nothing is listed.
  void ListArchive();
  // PackedSize, UnpackedSize and Ratio (percent saved, at least 1 when anything was saved).
  void CalcRatio(uint32_t Packed, uint32_t Unpacked);
  static std::string GetMethodName(uint8_t Method);

  // The entry being added or listed.
  uint32_t CRC = 0;
  TDateTime FileDate = 0;  // 0: the entry has no date
  uint16_t ExternalAttr = 0;
  std::string FileName;
  uint8_t VersionNeeded = 0;
  uint32_t PackedSize = 0;
  uint8_t Ratio = 0;
  std::string MethodName;
  uint32_t UnpackedSize = 0;
  uint8_t VersionMadeBy = 0;
  uint8_t MethodCode = 0;

  // The folder being searched (ends in "/"), or the last one searched.
  const std::string& SearchFolder() const { return searchFolder_; }

 protected:
  ComponentClass AdmissionClass() const override { return ComponentClass::UnBH; }
  // The entry name of a file found in `folder`: with StoreDirs the folder as the system spells
  // it ("C:\dir\sub\"), then the name; else the name alone. BH names no system and is read as
  // code page 437: a name that is not UTF-8 is stored in that code page (Cp437StoredName), so
  // it comes back under the name the folder list shows.
  std::string SetEntryName(const std::string& folder, const std::string& name) const;
  std::string searchFolder_;

 private:
  struct Run;
  struct OldEntry;
  struct NewEntry;

  void RunSwitch(Run& run);
  void ScanOldArchive(Run& run);
  // The files of `folder` matching `spec` (with `exact`, the file of that very name).
  void AddMatchingFiles(Run& run, const std::string& folder, const std::string& spec, bool recurse, bool exact);
  bool Excluded(const std::string& entryName) const;
  bool FindOld(const Run& run, const std::string& name, uint32_t size, uint32_t dosDateTime) const;
  bool FindNew(const Run& run, const std::string& name, uint32_t size, uint32_t dosDateTime) const;
  void WriteBhEntry(Run& run, int fd, const std::string& path, uint32_t dosDateTime, uint16_t attributes,
                    uint64_t size);
  void StoreData(Run& run, int fd, uint64_t size, uint32_t& crc);
  void CopyOldEntries(Run& run);
  void DeleteMatching(Run& run);
  // Queues an old entry for the image; FlushCopy writes what is queued.
  void CopyEntry(Run& run, const OldEntry& e);
  void FlushCopy(Run& run);
  void Commit(Run& run);
  void DoProgress(uint8_t percent);
  // Where a FileSpec line's folder part (or DefaultDir) lies; empty when it is no folder.
  std::string FolderOfLine(const std::string& line);

  std::string defaultDir_;
  std::string defaultExt_ = "BH";
};

}  // namespace engine
