#include "platform/ziplib/zip_rewrite_directory.h"

#include <algorithm>
#include <cstring>

#include "engine/core/byte_source.h"
#include "engine/core/stored_name.h"
#include "engine/formats/zip/zip_central_reader.h"
#include "engine/formats/zip/zip_directory.h"

namespace ziplib {

namespace {

constexpr size_t kCentralExtraLengthAt = 30;
constexpr size_t kCentralLocalOffsetAt = 42;
constexpr uint32_t kSaturated32 = 0xFFFFFFFF;
constexpr uint16_t kSaturated16 = 0xFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;
// The largest ZIP64 extra field block: its header and three 64-bit values.
constexpr size_t kZip64BlockMax = 4 + 3 * 8;
// What zip writes into the ZIP64 end record: made on Unix by version 3.0, 4.5 needed to read it.
constexpr uint16_t kZip64MadeBy = 0x031E, kZip64Needed = 45;

// The ZIP64 end record (without extensible data) right before its locator, where the locator
// says, on one disk, and agreeing with the end record wherever that one is not saturated.
bool Zip64RecordsFit(engine::ArchiveInput& in, const engine::ZipDirectory& dir) {
  const engine::ZipEndRecord& end = dir.end;
  const int64_t locatorAt = end.position - static_cast<int64_t>(engine::kZip64LocatorSize);
  if (dir.endRecords != locatorAt - static_cast<int64_t>(engine::kZip64EndRecordSize)) return false;
  uint8_t rec[engine::kZip64EndRecordSize], loc[engine::kZip64LocatorSize];
  if (!in.ReadExact(dir.endRecords, rec, sizeof rec) || !in.ReadExact(locatorAt, loc, sizeof loc)) return false;
  const engine::Zip64EndRecord r = engine::ParseZip64EndRecord(rec);
  const engine::Zip64Locator l = engine::ParseZip64Locator(loc);
  return r.signature == engine::kZip64EndSignature && r.recordSize == engine::kZip64EndRecordSize - 12 &&
         !r.IsSplit() && l.endRecordDisk == 0 && l.totalDisks <= 1 &&
         l.endRecordOffset == static_cast<uint64_t>(dir.endRecords) &&
         (end.totalEntries == kSaturated16 || end.totalEntries == r.totalEntries) &&
         (end.centralSize == kSaturated32 || end.centralSize == r.centralSize) &&
         (end.centralOffset == kSaturated32 || end.centralOffset == r.centralOffset);
}

// The extra field is whole blocks, with room left for a ZIP64 block of any size.
bool ExtraFieldFits(const uint8_t* extra, size_t length) {
  if (length > 0xFFFF - kZip64BlockMax) return false;
  size_t i = 0;
  while (i + 4 <= length) i += 4 + engine::Get16(extra + i + 2);
  return i == length;
}

}  // namespace

bool RewriteDirectory::Read(engine::ArchiveInput& in) {
  entries.clear();
  records.clear();
  endComment.clear();
  convertedNames.clear();
  engine::ZipDirectory dir;
  if (engine::FindZipDirectory(in, 0, dir) != engine::ZipDirectoryFind::Found) return false;
  const engine::ZipEndRecord& end = dir.end;
  if (end.diskNumber != 0 || end.centralDisk != 0 || end.entriesOnDisk != end.totalEntries || dir.base != 0 ||
      end.position + static_cast<int64_t>(engine::kZipEndRecordSize) + end.commentLength != in.Size())
    return false;
  // Without ZIP64 records only the entry count may be saturated (zip writes 65,535 entries so).
  if (dir.zip64Locator ? !Zip64RecordsFit(in, dir)
                       : dir.endRecords != end.position || end.centralSize == kSaturated32 ||
                             end.centralOffset == kSaturated32)
    return false;
  if (dir.endRecords - dir.start >= static_cast<int64_t>(kSaturated32)) return false;
  start = dir.start;
  records.resize(static_cast<size_t>(dir.endRecords - dir.start));
  endComment.resize(end.commentLength);
  if (!in.ReadExact(dir.start, records.data(), records.size()) ||
      !in.ReadExact(end.position + static_cast<int64_t>(engine::kZipEndRecordSize), endComment.data(),
                    endComment.size()))
    return false;

  engine::ZipCentralReader reader(records.data(), dir.start, dir.endRecords);
  entries.reserve(static_cast<size_t>(std::min<uint64_t>(dir.entries, records.size() / engine::kZipCentralHeaderSize)));
  engine::ZipCentralEntry c;
  int64_t recordsEnd = dir.start;
  while (reader.Next(c)) {
    const size_t at = static_cast<size_t>(c.position - dir.start);
    const uint8_t* extra = records.data() + at + engine::kZipCentralHeaderSize + c.header.nameLength;
    // A saturated disk number would leave a ZIP64 offset the record no longer needs in the way.
    if (!c.sizes.complete || c.sizes.disk != 0 || c.header.diskNumberStart == kSaturated16 ||
        c.sizes.localOffset >= static_cast<uint64_t>(dir.start) || !ExtraFieldFits(extra, c.header.extraLength))
      return false;
    RewriteEntry& e = entries.emplace_back();
    e.local = static_cast<int64_t>(c.sizes.localOffset);
    e.packed = c.sizes.packed;
    e.record = static_cast<uint32_t>(at);
    e.recordLength = static_cast<uint32_t>(c.header.RecordLength());
    e.dosDateTime = c.header.DosDateTime();
    const char* stored = reinterpret_cast<const char*>(records.data()) + at + engine::kZipCentralHeaderSize;
    e.name = std::string_view(stored, c.name.size());
    // Names as the engine extracts them (and EntryName gives them): UTF-8 and Unix-made names
    // as they are, DOS-made ones read as code page 437.
    if (!std::all_of(e.name.begin(), e.name.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
      e.name = convertedNames.emplace_back(
          engine::StoredNameOutput(e.name, engine::ZipNamePage(c.header.versionMadeBy, c.header.flags)));
    recordsEnd = c.position + static_cast<int64_t>(c.header.RecordLength());
  }
  // Every record read, and nothing else in the directory (no signature record, say).
  if (reader.Broken() || entries.size() != dir.entries || recordsEnd != dir.endRecords) return false;

  // Each entry runs from its local header to the next one; entries that share or cross bytes
  // (or leave no room for their data) are not copied apart.
  std::vector<int> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return entries[a].local < entries[b].local; });
  firstLocal = order.empty() ? dir.start : entries[order.front()].local;
  for (size_t k = 0; k < order.size(); ++k) {
    RewriteEntry& x = entries[order[k]];
    x.end = k + 1 < order.size() ? entries[order[k + 1]].local : dir.start;
    if (x.end - x.local < static_cast<int64_t>(engine::kZipLocalHeaderSize + x.packed)) return false;
  }
  return true;
}

bool SetRecordOffset(uint8_t* record, size_t length, uint64_t offset, std::vector<uint8_t>& grown) {
  grown.clear();
  uint8_t fixed[engine::kZipCentralHeaderSize];
  if (length < sizeof fixed) return false;
  std::memcpy(fixed, record, sizeof fixed);
  const engine::ZipCentralHeader h = engine::ParseZipCentralHeader(fixed);
  if (h.RecordLength() != length) return false;
  if (offset < kSaturated32) {
    // A ZIP64 offset the record no longer needs stays in its extra field, as zip leaves it:
    // readers look there only for saturated fields, and the sizes come before the offset.
    engine::Put32(record + kCentralLocalOffsetAt, static_cast<uint32_t>(offset));
    return true;
  }
  uint8_t* extra = record + sizeof fixed + h.nameLength;
  const engine::ZipEntrySizes sizes = engine::ZipCentralSizes(h, extra, h.extraLength);
  if (sizes.localOffsetInExtra >= 0) {
    engine::Put64(extra + sizes.localOffsetInExtra, offset);
    return true;
  }
  // A new ZIP64 block: the saturated sizes and the offset, in place of the old block or after
  // the other blocks.
  uint8_t block[kZip64BlockMax];
  size_t n = 4;
  if (h.unpackedSize == kSaturated32) engine::Put64(block + n, sizes.unpacked), n += 8;
  if (h.packedSize == kSaturated32) engine::Put64(block + n, sizes.packed), n += 8;
  engine::Put64(block + n, offset), n += 8;
  engine::Put16(block, kZip64ExtraId);
  engine::Put16(block + 2, static_cast<uint16_t>(n - 4));
  size_t at = h.extraLength, old = 0, i = 0;
  while (i + 4 <= h.extraLength) {
    const size_t blockLength = 4 + engine::Get16(extra + i + 2);
    if (i + blockLength > h.extraLength) return false;
    if (engine::Get16(extra + i) == kZip64ExtraId) {
      at = i;
      old = blockLength;
      break;
    }
    i += blockLength;
  }
  const size_t extraLength = h.extraLength - old + n;
  if (extraLength > 0xFFFF) return false;
  grown.reserve(length - old + n);
  grown.insert(grown.end(), record, extra + at);
  grown.insert(grown.end(), block, block + n);
  grown.insert(grown.end(), extra + at + old, record + length);
  engine::Put16(grown.data() + kCentralExtraLengthAt, static_cast<uint16_t>(extraLength));
  engine::Put32(grown.data() + kCentralLocalOffsetAt, kSaturated32);
  return true;
}

void AppendEndRecords(std::vector<uint8_t>& out, uint64_t count, uint64_t size, uint64_t offset,
                      const std::vector<uint8_t>& comment) {
  // zip's rule: 65,535 entries still fit the end record (saturated), 65,536 need ZIP64.
  if (count > kSaturated16 || size >= kSaturated32 || offset >= kSaturated32) {
    uint8_t r[engine::kZip64EndRecordSize] = {}, l[engine::kZip64LocatorSize] = {};
    engine::Put32(r, engine::kZip64EndSignature);
    engine::Put64(r + 4, engine::kZip64EndRecordSize - 12);
    engine::Put16(r + 12, kZip64MadeBy);
    engine::Put16(r + 14, kZip64Needed);
    engine::Put64(r + 24, count);
    engine::Put64(r + 32, count);
    engine::Put64(r + 40, size);
    engine::Put64(r + 48, offset);
    engine::Put32(l, engine::kZip64LocatorSignature);
    engine::Put64(l + 8, offset + size);
    engine::Put32(l + 16, 1);
    out.insert(out.end(), r, r + sizeof r);
    out.insert(out.end(), l, l + sizeof l);
  }
  uint8_t e[engine::kZipEndRecordSize] = {};
  engine::Put32(e, engine::kZipEndSignature);
  engine::Put16(e + 8, static_cast<uint16_t>(std::min<uint64_t>(count, kSaturated16)));
  engine::Put16(e + 10, static_cast<uint16_t>(std::min<uint64_t>(count, kSaturated16)));
  engine::Put32(e + 12, static_cast<uint32_t>(std::min<uint64_t>(size, kSaturated32)));
  engine::Put32(e + 16, static_cast<uint32_t>(std::min<uint64_t>(offset, kSaturated32)));
  engine::Put16(e + 20, static_cast<uint16_t>(comment.size()));
  out.insert(out.end(), e, e + sizeof e);
  out.insert(out.end(), comment.begin(), comment.end());
}

}  // namespace ziplib
