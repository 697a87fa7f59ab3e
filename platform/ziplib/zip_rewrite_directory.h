#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/archive_input.h"

// The records of the one-pass rewrite (see ZipRewrite): the central directory of an archive as
// the rewrite reads it, each record given its entry's new place, and the end records after the
// new directory. Standard library and engine only (no libzip), so the fuzz build takes it.
//
// ZIP64 records are written where a value needs them, as zip writes them: the ZIP64 end record
// and its locator when there are more than 65,535 entries or the directory lies (or reaches) past
// 4 GiB; a local-header offset past 4 GiB in the record's ZIP64 extra field.

namespace ziplib {

struct RewriteEntry {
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

struct RewriteDirectory {
  std::vector<RewriteEntry> entries;  // in the directory's order
  std::vector<uint8_t> records;       // the whole directory as it lies in the file
  int64_t start = 0;                  // where the directory starts
  int64_t firstLocal = 0;             // bytes before it (a program in front) are kept
  std::vector<uint8_t> endComment;
  std::deque<std::string> convertedNames;  // the names that were not UTF-8, as UTF-8

  // Reads the directory of the archive; false when it is damaged or one that the rewrite leaves
  // to libzip: split, offsets not counted from the file's start, entries that share bytes, a
  // directory with other records in it or anything after the end record's comment.
  bool Read(engine::ArchiveInput& in);
};

// The record's local-header offset set to `offset`. When the record keeps its length its bytes
// are changed where they lie and `grown` is left empty; when it needs a ZIP64 offset it had no
// room for, `grown` receives the new record. False when the extra field cannot take it.
bool SetRecordOffset(uint8_t* record, size_t length, uint64_t offset, std::vector<uint8_t>& grown);

// The end records for a directory of `count` records and `size` bytes at `offset`: the ZIP64 end
// record and its locator first where a value needs them.
void AppendEndRecords(std::vector<uint8_t>& out, uint64_t count, uint64_t size, uint64_t offset,
                      const std::vector<uint8_t>& comment);

}  // namespace ziplib
