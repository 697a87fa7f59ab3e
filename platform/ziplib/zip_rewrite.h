#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/archive_input.h"

// An archive rewritten in one pass when only some of its entries change: the entries it keeps
// are copied as the bytes they are (each run of neighbouring entries at once, inside the
// kernel where it can), dropped entries are left out, replaced and new entries come from an
// archive libzip wrote with only those entries in it, and a new central directory and end
// record follow. The new archive is written under a temporary name beside the old one and
// renamed over it only when complete, as libzip does: every failure or cancel leaves the old
// archive as it was.
//
// Archives this path does not take (split, ZIP64, offsets not counted from the file's start,
// entries that overlap, a directory with extra records) go through libzip as a whole.

namespace ziplib {

class TZipLibrary;
struct TZipLibFileStats;

class ZipRewrite {
 public:
  struct Entry {
    std::string_view name;  // as libzip gives it (UTF-8; other names read as code page 437)
    int64_t local = 0;      // where its local header starts
    int64_t end = 0;        // where the next entry (or the directory) starts
    uint64_t packed = 0;
    uint32_t record = 0;        // where its central record starts in the directory
    uint32_t recordLength = 0;
    uint32_t dosDateTime = 0;
    bool drop = false;      // left out of the new archive
    int replacement = -1;   // index of the staged entry that takes its place
  };

  // Reads the directory of `path`; false when the archive is missing, damaged or one of those
  // libzip writes as a whole (see above).
  bool Load(const std::string& path);
  std::vector<Entry>& Entries() { return entries_; }
  // The first entry of that stored name, or -1.
  int Find(const std::string& name) const;
  // The record OnDeleting reports for an entry.
  TZipLibFileStats Stats(int index) const;

  // Writes the new archive and puts it in place of the old one. `staged` names an archive
  // holding the replacing entries and then the new ones (empty: none): replacing entries take
  // the place of the entries that name them, the rest follow the kept entries. Returns a zip
  // result code; on failure the old archive is untouched and nothing is left behind. The last
  // use of this object: the directory records are changed where they lie.
  int Write(TZipLibrary& lib, const std::string& staged);

  // The archive's entries kept and added would need ZIP64 (or more than 65,534 entries).
  static constexpr uint64_t kLargestEntryCount = 0xFFFE;

 private:
  std::string path_;
  engine::ArchiveInput in_;
  std::vector<Entry> entries_;
  std::vector<uint8_t> central_;  // the whole directory as it lies in the file
  int64_t centralStart_ = 0;
  int64_t firstLocal_ = 0;          // bytes before it (a program in front) are kept
  std::vector<uint8_t> endComment_;
  std::deque<std::string> convertedNames_;  // the names that were not UTF-8, as UTF-8
  mutable std::unordered_map<std::string_view, int> byName_;  // made on the first Find
};

}  // namespace ziplib
