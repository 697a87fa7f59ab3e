// Fuzz target: the zip rewrite's reading of a central directory (the ZIP64 end record, its
// locator and the ZIP64 extra fields included) and the records it writes from what it read.
// Whatever the archive holds, a directory the rewrite takes has entries that lie apart inside the
// archive; each record given a new local-header offset (below 4 GiB, at it, past it) reads back
// with that offset and its own sizes, name and comment; and the end records written for a
// directory read back with its count, size and offset.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/arc_type.h"
#include "engine/core/archive_input.h"
#include "engine/formats/zip/zip_records.h"
#include "platform/ziplib/zip_rewrite_directory.h"
#include "tests/fuzz/memory_archive.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

engine::ZipCentralHeader Header(const uint8_t* record) {
  uint8_t fixed[engine::kZipCentralHeaderSize];
  std::memcpy(fixed, record, sizeof fixed);
  return engine::ParseZipCentralHeader(fixed);
}

// The record with a new offset reads back as the old one did, but for the offset.
void CheckRecord(const std::vector<uint8_t>& records, const ziplib::RewriteEntry& e, uint64_t offset) {
  std::vector<uint8_t> record(records.begin() + e.record, records.begin() + e.record + e.recordLength), grown;
  const engine::ZipCentralHeader before = Header(record.data());
  const engine::ZipEntrySizes old =
      engine::ZipCentralSizes(before, record.data() + engine::kZipCentralHeaderSize + before.nameLength, before.extraLength);
  Check(ziplib::SetRecordOffset(record.data(), record.size(), offset, grown));
  const std::vector<uint8_t>& now = grown.empty() ? record : grown;
  const engine::ZipCentralHeader h = Header(now.data());
  Check(h.RecordLength() == now.size());
  const uint8_t* name = now.data() + engine::kZipCentralHeaderSize;
  const engine::ZipEntrySizes s = engine::ZipCentralSizes(h, name + h.nameLength, h.extraLength);
  Check(s.complete && s.localOffset == offset && s.packed == old.packed && s.unpacked == old.unpacked && s.disk == 0);
  Check(h.nameLength == before.nameLength && h.commentLength == before.commentLength);
  const uint8_t* oldName = records.data() + e.record + engine::kZipCentralHeaderSize;
  Check(std::memcmp(name, oldName, h.nameLength) == 0);
  Check(std::memcmp(name + h.nameLength + h.extraLength, oldName + before.nameLength + before.extraLength,
                    h.commentLength) == 0);
}

// The end records for these values read back as them.
void CheckEndRecords(uint64_t count, uint64_t size, uint64_t offset, const std::vector<uint8_t>& comment) {
  std::vector<uint8_t> out;
  ziplib::AppendEndRecords(out, count, size, offset, comment);
  const bool zip64 = out.size() > engine::kZipEndRecordSize + comment.size();
  uint8_t end[engine::kZipEndRecordSize];
  const size_t endAt = out.size() - comment.size() - sizeof end;
  std::memcpy(end, out.data() + endAt, sizeof end);
  const engine::ZipEndRecord r = engine::ParseZipEndRecord(end);
  Check(r.signature == engine::kZipEndSignature && !r.IsSplit() && r.commentLength == comment.size());
  if (!zip64) {
    Check(r.totalEntries == count && r.centralSize == size && r.centralOffset == offset);
    return;
  }
  uint8_t rec[engine::kZip64EndRecordSize], loc[engine::kZip64LocatorSize];
  Check(endAt == sizeof rec + sizeof loc);
  std::memcpy(rec, out.data(), sizeof rec);
  std::memcpy(loc, out.data() + sizeof rec, sizeof loc);
  const engine::Zip64EndRecord z = engine::ParseZip64EndRecord(rec);
  const engine::Zip64Locator l = engine::ParseZip64Locator(loc);
  Check(z.signature == engine::kZip64EndSignature && !z.IsSplit() && z.totalEntries == count &&
        z.centralSize == size && z.centralOffset == offset);
  Check(l.signature == engine::kZip64LocatorSignature && l.endRecordOffset == offset + size && l.totalDisks == 1);
  Check(r.totalEntries == std::min<uint64_t>(count, 0xFFFF) && r.centralSize == std::min<uint64_t>(size, 0xFFFFFFFF) &&
        r.centralOffset == std::min<uint64_t>(offset, 0xFFFFFFFF));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::ArchiveInput in;
  if (!in.Open(fuzz_support::MemoryArchive(data, size))) return 0;
  ziplib::RewriteDirectory dir;
  if (!dir.Read(in)) return 0;

  // Entries lie between the first local header and the directory, each apart from the others.
  Check(dir.firstLocal >= 0 && dir.firstLocal <= dir.start && dir.start <= in.Size());
  std::vector<std::pair<int64_t, int64_t>> ranges;
  uint64_t recordBytes = 0;
  for (const ziplib::RewriteEntry& e : dir.entries) {
    Check(e.local >= dir.firstLocal && e.end <= dir.start && e.end - e.local >= 30);
    Check(e.end - e.local - 30 >= static_cast<int64_t>(e.packed));
    Check(uint64_t{e.record} + e.recordLength <= dir.records.size());
    recordBytes += e.recordLength;
    ranges.emplace_back(e.local, e.end);
  }
  Check(recordBytes == dir.records.size());
  std::sort(ranges.begin(), ranges.end());
  for (size_t i = 1; i < ranges.size(); ++i) Check(ranges[i - 1].second == ranges[i].first);

  for (const ziplib::RewriteEntry& e : dir.entries)
    for (uint64_t offset : {static_cast<uint64_t>(e.local) / 2, uint64_t{0xFFFFFFFE}, uint64_t{0xFFFFFFFF},
                            (uint64_t{1} << 32) + static_cast<uint64_t>(e.local)})
      CheckRecord(dir.records, e, offset);

  const uint64_t count = dir.entries.size();
  CheckEndRecords(count, dir.records.size(), static_cast<uint64_t>(dir.start), dir.endComment);
  CheckEndRecords(count + 0xFFFF, dir.records.size(), (uint64_t{1} << 32) - dir.records.size(), dir.endComment);
  return 0;
}
