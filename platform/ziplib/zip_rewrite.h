#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/archive_input.h"
#include "engine/core/file_stamp.h"
#include "platform/ziplib/zip_rewrite_directory.h"

// An archive rewritten in one pass when only some of its entries change: the entries it keeps
// are copied as the bytes they are (each run of neighbouring entries at once, inside the
// kernel where it can), dropped entries are left out, replaced and new entries come from an
// archive libzip wrote with only those entries in it, and a new central directory and end
// record follow (with ZIP64 records where they are needed). The new archive is written under a
// file of ours with no name beside the old one and takes the archive's name only when complete
// and only while the name shows the archive that was read: every failure or cancel leaves the
// old archive as it was.
//
// Archives this path does not take (split, offsets not counted from the file's start, entries
// that overlap, a directory with extra records) go through libzip as a whole.

namespace ziplib {

class TZipLibrary;
struct TZipLibFileStats;

class ZipRewrite {
 public:
  using Entry = RewriteEntry;

  // Reads the directory of `path`; false when the archive is missing, damaged or one of those
  // libzip writes as a whole (see above).
  bool Load(const std::string& path);
  std::vector<Entry>& Entries() { return dir_.entries; }
  // The first entry of that stored name, or -1.
  int Find(const std::string& name) const;
  // The archive Load read, as it was then.
  engine::FileStamp Opened() const;
  // The record OnDeleting reports for an entry.
  TZipLibFileStats Stats(int index) const;

  // Writes the new archive and puts it in place of the old one. `staged` is an open archive file
  // holding the replacing entries and then the new ones (-1: none): replacing entries take
  // the place of the entries that name them, the rest follow the kept entries. Returns a zip
  // result code; on failure the old archive is untouched and nothing is left behind. The last
  // use of this object: the directory records are changed where they lie.
  int Write(TZipLibrary& lib, int staged);

 private:
  bool LoadOpen();
  std::string path_;
  engine::ArchiveInput in_;
  RewriteDirectory dir_;
  mutable std::unordered_map<std::string_view, int> byName_;  // made on the first Find
};

}  // namespace ziplib
