/*
 * Turns the fixed-size ZIP records (local header, central header and end record) from byte arrays
 * into structs, field by field at their fixed offsets. It also reads those records from an
 * ArchiveInput at given positions. FindZipEndRecord finds the end record by scanning the file's
 * tail backwards and stores where it sits. HasZip64Locator then checks the bytes just before that
 * position.
 */
#include "engine/zip/zip_records.h"

#include <algorithm>
#include <vector>

namespace engine {

// The array's type fixes the record's size, so every Get16 or Get32 offset below stays inside it
// and no length check is needed.
ZipLocalHeader ParseZipLocalHeader(const uint8_t (&p)[kZipLocalHeaderSize]) {
  ZipLocalHeader h;
  h.signature = Get32(p);
  h.versionNeeded = Get16(p + 4);
  h.flags = Get16(p + 6);
  h.method = Get16(p + 8);
  h.dosTime = Get16(p + 10);
  h.dosDate = Get16(p + 12);
  h.crc32 = Get32(p + 14);
  h.packedSize = Get32(p + 18);
  h.unpackedSize = Get32(p + 22);
  h.nameLength = Get16(p + 26);
  h.extraLength = Get16(p + 28);
  return h;
}

ZipCentralHeader ParseZipCentralHeader(const uint8_t (&p)[kZipCentralHeaderSize]) {
  ZipCentralHeader h;
  h.signature = Get32(p);
  h.versionMadeBy = Get16(p + 4);
  h.versionNeeded = Get16(p + 6);
  h.flags = Get16(p + 8);
  h.method = Get16(p + 10);
  h.dosTime = Get16(p + 12);
  h.dosDate = Get16(p + 14);
  h.crc32 = Get32(p + 16);
  h.packedSize = Get32(p + 20);
  h.unpackedSize = Get32(p + 24);
  h.nameLength = Get16(p + 28);
  h.extraLength = Get16(p + 30);
  h.commentLength = Get16(p + 32);
  h.diskNumberStart = Get16(p + 34);
  h.internalAttributes = Get16(p + 36);
  h.externalAttributes = Get32(p + 38);
  h.localHeaderOffset = Get32(p + 42);
  return h;
}

ZipEndRecord ParseZipEndRecord(const uint8_t (&p)[kZipEndRecordSize]) {
  ZipEndRecord r;
  r.signature = Get32(p);
  r.diskNumber = Get16(p + 4);
  r.centralDisk = Get16(p + 6);
  r.entriesOnDisk = Get16(p + 8);
  r.totalEntries = Get16(p + 10);
  r.centralSize = Get32(p + 12);
  r.centralOffset = Get32(p + 16);
  r.commentLength = Get16(p + 20);
  return r;
}

// A negative position or a short read gives false and leaves h as it was; only a full record is
// parsed.
bool ReadZipLocalHeader(ArchiveInput& in, int64_t pos, ZipLocalHeader& h) {
  uint8_t b[kZipLocalHeaderSize];
  if (pos < 0 || in.ReadAt(pos, b, sizeof b) != sizeof b) return false;
  h = ParseZipLocalHeader(b);
  return true;
}

bool ReadZipCentralHeader(ArchiveInput& in, int64_t pos, ZipCentralHeader& h) {
  uint8_t b[kZipCentralHeaderSize];
  if (pos < 0 || in.ReadAt(pos, b, sizeof b) != sizeof b) return false;
  h = ParseZipCentralHeader(b);
  return true;
}

bool FindZipEndRecord(ArchiveInput& in, ZipEndRecord& rec) {
  const int64_t size = in.Size();
  if (size < static_cast<int64_t>(kZipEndRecordSize)) return false;
  // Only the last kZipEndSearchSpan bytes are read, or the whole file when it is smaller, so an
  // end record further back is never found.
  const int64_t span = std::min<int64_t>(size, kZipEndSearchSpan);
  const int64_t tailStart = size - span;
  std::vector<uint8_t> tail(static_cast<size_t>(span));
  if (in.ReadAt(tailStart, tail.data(), tail.size()) != tail.size()) return false;
  // The scan starts at the last offset where a whole record fits and moves toward the start, so
  // the candidate nearest the end wins. With a 1000-byte file and a span of at least 1000,
  // tailStart is 0 and k starts at 1000 − kZipEndRecordSize.
  for (int64_t k = span - static_cast<int64_t>(kZipEndRecordSize); k >= 0; --k) {
    const uint8_t* p = tail.data() + k;
    if (Get32(p) != kZipEndSignature) continue;
    uint8_t b[kZipEndRecordSize];
    std::copy(p, p + kZipEndRecordSize, b);
    ZipEndRecord r = ParseZipEndRecord(b);
    r.position = tailStart + k;
    // A signature whose declared comment would run past the file's end is skipped, and the scan
    // goes on further back.
    if (r.position + static_cast<int64_t>(kZipEndRecordSize) + r.commentLength > size) continue;
    rec = r;
    return true;
  }
  // No candidate passed: rec stays untouched.
  return false;
}

bool HasZip64Locator(ArchiveInput& in, const ZipEndRecord& rec) {
  // The locator is looked for directly before the end record, and only its 4-byte signature is
  // read. A record too near the file's start to have one gives false.
  if (rec.position < static_cast<int64_t>(kZip64LocatorSize)) return false;
  uint8_t b[4];
  return in.ReadAt(rec.position - static_cast<int64_t>(kZip64LocatorSize), b, 4) == 4 &&
         Get32(b) == kZip64LocatorSignature;
}

}  // namespace engine
