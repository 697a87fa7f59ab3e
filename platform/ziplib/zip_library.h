#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "engine/core/file_stamp.h"

// The outside zip library as the programs see it: one component that adds, freshens, updates,
// deletes, extracts and lists ZIP archives and reads and writes their comments, over libzip.
// No Qt here: the console, the job controller and the listing controller all drive it.

namespace ziplib {

// The zip result codes every operation returns; the callers show them with ShowZipResult.
enum ZipResult : int {
  zrOk = 0,
  zrNotFound = 100,       // the archive does not exist
  zrCorrupt = 110,        // not a zip archive, or its directory is broken
  zrMemory = 120,
  zrParameter = 130,      // refused settings (multidisk freshen/update/delete, bad level ...)
  zrNothingToDo = 140,    // no file or entry matched
  zrDiskFull = 150,
  zrBadData = 160,        // an entry's data is damaged (CRC, compressed stream)
  zrAborted = 190,        // AbortRequested, or the password prompt was cancelled
  zrLibraryMissing = 240, // libzip could not be loaded (ZipApiError says why)
  zrInternal = 250,
  zrTempPath = 280,       // TempPath names no folder
  zrSameName = 370,       // two sources would be stored under one name
  zrFileIO = 400,         // a source cannot be read or an output cannot be written
};

// Per-file record of OnAdding, OnDeleting, OnUpdating, OnExtracting, OnListing and OnStatus.
struct TZipLibFileStats {
  std::string FileName;   // the entry's stored name, or the source path while adding
  uint64_t Size = 0;
  uint64_t CompressedSize = 0;
  std::time_t DateTime = 0;
  int Ratio = 0;          // percent saved, 0-100
  std::string Comment;    // the entry's comment (at most 255 characters)
  int PercentDone = 0;    // OnStatus: progress of the running operation
  bool Encrypted = false;
  bool IsFolder = false;
};

// OnPwdQuery: the handler sets Password and Reply 2 to try it, Reply 1 to give up (the
// operation then ends with zrAborted).
struct TZipLibPwdQuery {
  std::string FileName;
  std::string Password;
  int Reply = 1;
};

// OnReplace (Overwrite == xowAsk): Reply 1 replaces the existing file, 0 keeps it.
struct TZipLibReplace {
  std::string FileName;
  int Reply = 0;
};

// OnFileComment, once per file being added: the handler may set the entry's comment.
struct TZipLibFileComment {
  std::string FileName;  // the source path as found
  std::string Comment;
};

enum TZipOverwrite { xowAsk, xowAlways, xowNever };

class TZipLibrary {
 public:
  TZipLibrary() = default;
  TZipLibrary(const TZipLibrary&) = delete;
  TZipLibrary& operator=(const TZipLibrary&) = delete;

  // Plain names (files, folders, wildcards; entry names for delete and extract),
  // ">" include patterns and "<" exclude patterns.
  std::vector<std::string> FilesToProcess;
  std::string ZipFileName;
  std::string ExtractDirectory;  // empty: the process's current folder
  std::string TempPath;          // must name a folder when set
  std::string Password;          // only the first 80 characters count
  int Compression = 6;           // 0 stores, 1-9 deflate levels
  bool UsePaths = false;
  bool Recurse = false;
  bool IncludeHiddenFiles = false;
  bool IncludeDirectoryEntries = false;
  bool MoveFiles = false;
  // Spanning over removable disks does not exist here: the mode is accepted, freshen, update,
  // delete and comment writes answer zrParameter while it is on, and OnNewdisk never fires.
  bool MultidiskMode = false;
  bool ClearDisks = false;
  TZipOverwrite Overwrite = xowAlways;
  std::string StoredExtensions = ".ZIP;.LZH;.ARC;.ARJ;.ZOO";  // ";"-separated, any case
  std::time_t FilesNewerThan = 0;  // adds take files modified at or after it; 0: no limit
  // Files an add never takes, like the archive itself (compared by device and inode): a job
  // that writes its new archive under another name leaves the old one out this way.
  std::vector<std::string> SkipFiles;
  // Delete: the plain names are stored names, each deleting exactly the entry of that name
  // (no wildcards, no match in other folders).
  bool ExactNames = false;
  // Adds deflate the files on this many helper threads while libzip writes the archive (0: one
  // per processor, at most four; -1: none, libzip deflates each file as it writes it). The
  // archive's bytes are the same either way.
  int DeflateHelpers = 0;
  // The archive as the job that drives the library read it ("missing" included): a write puts
  // its result at ZipFileName only while the name still shows that file (a new archive never
  // replaces anything), and on success this becomes the new archive's stamp. Unset: the archive
  // as the operation itself opens it.
  std::optional<engine::FileStamp> ArchiveStamp;
  // The permission bits of a new archive (unset: 0666 under the umask).
  std::optional<mode_t> NewArchiveMode;
  // Set by a handler (or from another window's Esc) to stop the running operation; every
  // operation clears it when it starts.
  bool AbortRequested = false;
  // After an add that failed because a file changed while it was read (its size or time no
  // longer those found when the add collected it, zrFileIO): that file. Cleared by every add.
  std::string ChangedFile;

  std::function<void(const TZipLibFileStats&)> OnAdding, OnDeleting, OnUpdating, OnExtracting,
      OnListing, OnStatus;
  std::function<void(TZipLibReplace&)> OnReplace;
  std::function<void(TZipLibPwdQuery&)> OnPwdQuery;
  std::function<void(TZipLibFileComment&)> OnFileComment;
  std::function<void(int)> OnNewdisk;

  // kind 0 add, 1 freshen (only entries present and older), 2 update (newer and new files).
  int Add(int kind);
  int Delete();
  // kind 0 all, 1 freshen (only files present in the target and older), 2 update.
  int Extract(int kind);
  int List();
  // The archive comment; on failure `text` becomes "Error #" and the code.
  int GetZipComment(std::string& text);
  int SetZipComment(const std::string& text);  // at most kMaxArchiveComment bytes are stored

  static constexpr size_t kMaxPassword = 80;
  static constexpr size_t kMaxComment = 255;            // an entry's comment
  static constexpr size_t kMaxArchiveComment = 65535;    // what the end record's length field holds

 private:
  friend class Run;
  bool busy_ = false;
};

}  // namespace ziplib
