#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/archive_input.h"
#include "engine/formats/zip/zip_records.h"

namespace engine {

// One record of the central directory with what the extractor needs of it.
struct ZipCentralEntry {
  ZipCentralHeader header;
  ZipEntrySizes sizes;  // 64-bit sizes and offset, ZIP64 extra field applied
  std::string name;     // as stored, up to its first zero byte
  int64_t position = 0;  // where the record starts in the file
};

// Reads the central directory front to back through a buffer of its own, so walking it never
// disturbs the archive input's buffer that the local headers and entry data are read through.
class ZipCentralReader {
 public:
  // The records lie in [start, end): end is where the end records begin.
  ZipCentralReader(ArchiveInput& in, int64_t start, int64_t end) : in_(&in), pos_(start), end_(end) {}
  // The same over a directory already read: `records` holds the bytes of [start, end).
  ZipCentralReader(const uint8_t* records, int64_t start, int64_t end)
      : in_(nullptr), pos_(start), end_(end), records_(records), bufStart_(start),
        bufLen_(static_cast<size_t>(end - start)) {}

  // The next record; false at the end of the directory or at a record that does not parse
  // (Broken() then tells the two apart).
  bool Next(ZipCentralEntry& e);
  // The same, for a walk that needs no more than the sizes and offset of each record.
  bool Next(ZipEntrySizes& sizes);
  bool Broken() const { return broken_; }
  uint64_t Count() const { return count_; }

 private:
  // Makes n bytes at pos_ available at Data(); false when the directory ends first.
  bool Want(size_t n);
  // Parses the record at pos_ into h; false (broken) when it does not parse.
  bool Header(ZipCentralHeader& h);
  const uint8_t* Data() const { return (records_ ? records_ : buf_.data()) + (pos_ - bufStart_); }

  ArchiveInput* in_;  // nullptr over a directory in memory
  int64_t pos_, end_;
  const uint8_t* records_ = nullptr;
  std::vector<uint8_t> buf_;
  int64_t bufStart_ = 0;
  size_t bufLen_ = 0;
  uint64_t count_ = 0;
  bool broken_ = false;
};

}  // namespace engine
