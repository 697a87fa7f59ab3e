#pragma once
// State of one TBlakHole run, shared by the writer's source files (not part of its interface).
#include <sys/stat.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/archive_input.h"
#include "engine/core/pending_stream.h"
#include "engine/formats/bh/blak_hole.h"
#include "engine/formats/bh/temp_file_stream.h"

namespace engine {

namespace bh_writer {
// Entry names compare without regard to ASCII case, as the format's writers always did, and as
// they are read (code page 437 as UTF-8): two names are the same entry's when their keys (that
// reading in ASCII lower case) are equal, so a file extracted from an entry replaces it.
std::string EntryNameKey(const std::string& name);
// The process's current folder (read, never changed), ending in "/".
std::string CurrentFolder();
// `folder` made absolute against `base` and lexically normalised, ending in "/".
std::string NormalFolder(const std::string& folder, const std::string& base);
}  // namespace bh_writer

struct TBlakHole::OldEntry {
  BhHeader header;  // with its name
  int64_t pos = 0;  // of the header in the old archive
};

struct TBlakHole::NewEntry {
  std::string name;
  uint8_t method = 0;
  uint32_t dosDateTime = 0;
  uint32_t size = 0;
};

struct TBlakHole::Run {
  // A file written into the archive in this run, as it was when it was read.
  struct Written {
    std::string path;
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime;
  };

  bool archiveExisted = false;
  mode_t archiveMode = 0644;
  FileStamp stamp;  // what the new archive may replace (see ArchiveStamp)
  std::unique_ptr<PendingStream> image;         // the new archive, beside the old one
  std::unique_ptr<TTempFileStream> newEntries;  // the entries written in this run
  std::vector<OldEntry> old;
  std::vector<NewEntry> written;
  // Positions in `old` and `written` by name without regard to case, in archive order: a
  // look-up visits only the entries of its name, so a run stays linear in the number of files.
  std::unordered_map<std::string, std::vector<size_t>> oldByName, writtenByName;
  std::vector<Written> moved;  // the sources a move deletes once the archive is in place
  // Each folder's plain files and sub-folders, listed once per run however many lines name it.
  std::unordered_map<std::string, std::vector<std::string>> files, folders;
  int dropped = 0;             // entries a delete left out
  // Old entries queued for the image: the bytes from pendingFrom on (CopyEntry, FlushCopy).
  int64_t pendingFrom = 0;
  uint64_t pendingCopy = 0;
  // The archive and the run's own files are never added to it.
  std::vector<std::pair<dev_t, ino_t>> ownFiles;

  void AddOld(OldEntry e);
  void AddWritten(NewEntry e);
  // The positions of the entries named `name`, first first (none: an empty list).
  static const std::vector<size_t>& Named(const std::unordered_map<std::string, std::vector<size_t>>& index,
                                          const std::string& name);

  void NoteOwnFiles(const std::string& archive);
  bool IsOwnFile(const struct stat& st) const;
  // Copies n bytes of the old archive from pos; a short read raises EInOutError.
  static void CopyFromOld(ArchiveInput& in, int64_t pos, uint64_t n, FileStream& out);
  // Copies n bytes from the stream's position; a short read raises EInOutError.
  static void CopyStream(FileStream& in, uint64_t n, FileStream& out);
  // The plain files (or sub-folders) of a folder, hidden names left out, in name order.
  const std::vector<std::string>& Listing(const std::string& folder, bool subFolders);
  // Deletes each file written in this run that is still the file that was read (same file,
  // size and modification time); a file that cannot be deleted is reported (25128).
  void DeleteMovedFiles(TBlakHole& owner) const;
};

}  // namespace engine
