#include "engine/sfx/sfx_zip_rebase.h"

#include <algorithm>
#include <vector>

#include "engine/formats/zip/zip_central_reader.h"
#include "engine/formats/zip/zip_directory.h"
#include "engine/sfx/sfx_copy.h"

namespace engine {

namespace {

// Field offsets of the records that get new values.
constexpr size_t kCentralLocalOffsetAt = 42;
constexpr size_t kEndCentralSizeAt = 12, kEndCentralOffsetAt = 16, kEndCommentLengthAt = 20;
constexpr size_t kZip64EndCentralSizeAt = 40, kZip64EndCentralOffsetAt = 48, kZip64LocatorEndOffsetAt = 8;
constexpr uint32_t kSaturated32 = 0xFFFFFFFF;

struct ZipLayout {
  int64_t first = 0;       // the first local header: the new file's offset 0
  int64_t centralEnd = 0;  // just past the last central header
};

// Checks every entry of the directory against the local headers and finds where the archive
// begins. False when an entry lies outside the archive part or its local header is missing.
bool MeasureArchive(ArchiveInput& in, const ZipDirectory& dir, ZipLayout& layout) {
  layout.first = dir.start;
  layout.centralEnd = dir.start;
  ZipCentralReader reader(in, dir.start, dir.endRecords);
  ZipCentralEntry e;
  while (reader.Next(e)) {
    if (!e.sizes.complete || e.sizes.disk != 0 || e.sizes.localOffset >= static_cast<uint64_t>(in.Size()))
      return false;
    const int64_t local = static_cast<int64_t>(e.sizes.localOffset) + dir.base;
    ZipLocalHeader h;
    if (local < 0 || !ReadZipLocalHeader(in, local, h) || !h.SignatureValid()) return false;
    // The central directory bounds the entry: its data (and any descriptor) ends before it.
    if (e.sizes.packed > static_cast<uint64_t>(dir.start) ||
        local + static_cast<int64_t>(h.DataOffset() + e.sizes.packed) > dir.start)
      return false;
    layout.first = std::min(layout.first, local);
    layout.centralEnd = e.position + static_cast<int64_t>(e.header.RecordLength());
  }
  if (!reader.Broken()) return true;
  // Bytes after the last record (a signature block, say) are copied as they are; a record cut
  // short, or records missing, are not.
  uint8_t sig[4];
  if (in.ReadExact(layout.centralEnd, sig, sizeof sig) && Get32(sig) == kZipCentralSignature) return false;
  return reader.Count() >= dir.entries;
}

SfxStatus WriteCentralDirectory(ArchiveInput& in, const ZipDirectory& dir, const ZipLayout& layout, SfxOutput& out) {
  ZipCentralReader reader(in, dir.start, layout.centralEnd);
  ZipCentralEntry e;
  std::vector<uint8_t> record;
  while (reader.Next(e)) {
    record.resize(static_cast<size_t>(e.header.RecordLength()));
    if (!in.ReadExact(e.position, record.data(), record.size())) return SfxStatus::BadArchive;
    const uint64_t moved = e.sizes.localOffset + static_cast<uint64_t>(dir.base - layout.first);
    if (e.sizes.localOffsetInExtra >= 0)
      Put64(record.data() + kZipCentralHeaderSize + e.header.nameLength + e.sizes.localOffsetInExtra, moved);
    else
      Put32(record.data() + kCentralLocalOffsetAt, static_cast<uint32_t>(moved));
    if (SfxStatus s = WriteSfxRecord(out, record.data(), record.size()); s != SfxStatus::Converted) return s;
  }
  return CopySfxRange(in, layout.centralEnd, static_cast<uint64_t>(dir.endRecords - layout.centralEnd), out);
}

// The ZIP64 end record (its extensible data copied as it is) and its locator.
SfxStatus WriteZip64EndRecords(ArchiveInput& in, const ZipDirectory& dir, const ZipLayout& layout, SfxOutput& out) {
  const int64_t locator = dir.end.position - static_cast<int64_t>(kZip64LocatorSize);
  const int64_t afterRecord = dir.endRecords + static_cast<int64_t>(kZip64EndRecordSize);
  uint8_t rec[kZip64EndRecordSize], loc[kZip64LocatorSize];
  if (locator < afterRecord || !in.ReadExact(dir.endRecords, rec, sizeof rec) || !in.ReadExact(locator, loc, sizeof loc))
    return SfxStatus::BadArchive;
  Put64(rec + kZip64EndCentralSizeAt, static_cast<uint64_t>(dir.endRecords - dir.start));
  Put64(rec + kZip64EndCentralOffsetAt, static_cast<uint64_t>(dir.start - layout.first));
  Put64(loc + kZip64LocatorEndOffsetAt, static_cast<uint64_t>(dir.endRecords - layout.first));
  SfxStatus s = WriteSfxRecord(out, rec, sizeof rec);
  if (s == SfxStatus::Converted) s = CopySfxRange(in, afterRecord, static_cast<uint64_t>(locator - afterRecord), out);
  if (s == SfxStatus::Converted) s = WriteSfxRecord(out, loc, sizeof loc);
  return s;
}

}  // namespace

SfxStatus RebaseZipArchive(ArchiveInput& in, int64_t offsetBase, SfxOutput& out) {
  ZipDirectory dir;
  if (FindZipDirectory(in, offsetBase, dir) != ZipDirectoryFind::Found || dir.end.IsSplit())
    return SfxStatus::BadArchive;
  const bool zip64 = dir.endRecords != dir.end.position;
  // A locator whose record was not found would keep pointing into the program.
  if (dir.zip64Locator && !zip64) return SfxStatus::BadArchive;
  ZipLayout layout;
  if (!MeasureArchive(in, dir, layout)) return SfxStatus::BadArchive;

  SfxStatus s = CopySfxRange(in, layout.first, static_cast<uint64_t>(dir.start - layout.first), out);
  if (s == SfxStatus::Converted) s = WriteCentralDirectory(in, dir, layout, out);
  if (s == SfxStatus::Converted && zip64) s = WriteZip64EndRecords(in, dir, layout, out);
  if (s != SfxStatus::Converted) return s;

  uint8_t end[kZipEndRecordSize];
  if (!in.ReadExact(dir.end.position, end, sizeof end)) return SfxStatus::BadArchive;
  // The directory's size becomes what was written of it, so that the new file agrees with
  // itself even where the old one claimed more.
  if (dir.end.centralSize != kSaturated32)
    Put32(end + kEndCentralSizeAt, static_cast<uint32_t>(dir.endRecords - dir.start));
  if (dir.end.centralOffset != kSaturated32)
    Put32(end + kEndCentralOffsetAt, static_cast<uint32_t>(dir.start - layout.first));
  Put16(end + kEndCommentLengthAt, 0);
  return WriteSfxRecord(out, end, sizeof end);
}

}  // namespace engine
