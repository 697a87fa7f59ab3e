#include "engine/formats/zip/zip_directory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// Read past the input's buffer: filling it there would read 64 KB of records that the directory's
// own reader reads again.
bool CentralHeaderAt(ArchiveInput& in, int64_t pos) {
  uint8_t sig[4];
  return pos >= 0 && in.ReadDirect(pos, sig, sizeof sig) == sizeof sig && Get32(sig) == kZipCentralSignature;
}

bool HasZip64Locator(ArchiveInput& in, const ZipEndRecord& end) {
  if (end.position < static_cast<int64_t>(kZip64LocatorSize)) return false;
  uint8_t b[4];
  return in.ReadAt(end.position - static_cast<int64_t>(kZip64LocatorSize), b, sizeof b) == sizeof b &&
         Get32(b) == kZip64LocatorSignature;
}

}  // namespace

int64_t ZipOffsetBase(int64_t sfxArchiveOffset, int64_t archiveStart) {
  return sfxArchiveOffset > 0 && archiveStart == sfxArchiveOffset + 1 ? sfxArchiveOffset : 0;
}

bool LocateZipDirectory(ArchiveInput& in, const ZipEndRecord& end, int64_t offsetBase, ZipDirectory& dir) {
  const int64_t fileSize = in.Size();
  ZipDirectory d;
  d.end = end;
  d.endRecords = end.position;
  d.entries = end.totalEntries;
  d.zip64Locator = HasZip64Locator(in, end);
  uint64_t size = end.centralSize, offset = end.centralOffset;
  const bool saturated = end.entriesOnDisk == 0xFFFF || end.totalEntries == 0xFFFF ||
                         end.centralSize == 0xFFFFFFFF || end.centralOffset == 0xFFFFFFFF;
  if (d.zip64Locator) {
    // The ZIP64 end record lies between the directory and the classic end record, also when
    // no field needed it (a writer that could not know the sizes in advance).
    uint8_t loc[kZip64LocatorSize], rec[kZip64EndRecordSize];
    const int64_t locPos = end.position - static_cast<int64_t>(kZip64LocatorSize);
    bool read = false;
    if (in.ReadAt(locPos, loc, sizeof loc) == sizeof loc) {
      const uint64_t endPos = Get64(loc + 8);
      int64_t at = endPos < static_cast<uint64_t>(fileSize) ? static_cast<int64_t>(endPos) + offsetBase : -1;
      auto recordAt = [&](int64_t pos) {
        return pos >= 0 && in.ReadAt(pos, rec, sizeof rec) == sizeof rec && Get32(rec) == kZip64EndSignature;
      };
      // A program put in front without the offsets being fixed: the record sits right before
      // its locator.
      if (!recordAt(at)) at = locPos - static_cast<int64_t>(kZip64EndRecordSize);
      if (recordAt(at)) {
        d.endRecords = at;
        d.entries = Get64(rec + 32);
        size = Get64(rec + 40);
        offset = Get64(rec + 48);
        read = true;
      }
    }
    if (!read && saturated) return false;
  }
  if (d.entries == 0 && size == 0) {
    d.start = d.endRecords;
    d.base = offsetBase;
    dir = d;
    return true;
  }
  if (size > static_cast<uint64_t>(d.endRecords) || offset >= static_cast<uint64_t>(fileSize)) return false;
  const int64_t stored = static_cast<int64_t>(offset) + offsetBase;
  const int64_t beforeEnd = d.endRecords - static_cast<int64_t>(size);
  for (int64_t candidate : {stored, beforeEnd}) {
    if (!CentralHeaderAt(in, candidate)) continue;
    d.start = candidate;
    // Bytes put in front without the offsets being fixed shift the local headers alike.
    d.base = offsetBase + (candidate - stored);
    dir = d;
    return true;
  }
  return false;
}

namespace {

// The search over the last `span` bytes of the file.
ZipDirectoryFind SearchTail(ArchiveInput& in, int64_t span, int64_t offsetBase, ZipDirectory& dir) {
  const int64_t tailStart = in.Size() - span;
  std::vector<uint8_t> tail(static_cast<size_t>(span));
  if (in.ReadAt(tailStart, tail.data(), tail.size()) != tail.size()) return ZipDirectoryFind::NoEndRecord;
  bool seen = false;
  for (int64_t k = span - static_cast<int64_t>(kZipEndRecordSize); k >= 0; --k) {
    const uint8_t* p = tail.data() + k;
    if (Get32(p) != kZipEndSignature) continue;
    uint8_t b[kZipEndRecordSize];
    std::memcpy(b, p, sizeof b);
    ZipEndRecord end = ParseZipEndRecord(b);
    end.position = tailStart + k;
    if (LocateZipDirectory(in, end, offsetBase, dir)) return ZipDirectoryFind::Found;
    if (!seen) {
      dir = ZipDirectory{};
      dir.end = end;
      dir.zip64Locator = HasZip64Locator(in, end);
      seen = true;
    }
  }
  return seen ? ZipDirectoryFind::NoDirectory : ZipDirectoryFind::NoEndRecord;
}

}  // namespace

ZipDirectoryFind FindZipDirectory(ArchiveInput& in, int64_t offsetBase, ZipDirectory& dir) {
  const int64_t size = in.Size();
  if (size < static_cast<int64_t>(kZipEndRecordSize)) return ZipDirectoryFind::NoEndRecord;
  const int64_t span = std::min<int64_t>(size, kZipEndSearchSpan);
  // Most archives end with their end record: the last KB is searched first, and the whole span
  // a comment may take only when that finds no directory. The whole search tries the same
  // places first, in the same order, so the answer does not change.
  constexpr int64_t kFirstLook = 1024;
  if (span > kFirstLook) {
    ZipDirectory quick;
    if (SearchTail(in, kFirstLook, offsetBase, quick) == ZipDirectoryFind::Found) {
      dir = quick;
      return ZipDirectoryFind::Found;
    }
  }
  return SearchTail(in, span, offsetBase, dir);
}

}  // namespace engine
