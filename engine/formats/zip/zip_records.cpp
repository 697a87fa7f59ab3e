/*
 * Decodes the fixed-size ZIP records field by field from byte arrays, at the offsets of their
 * on-disk layout. The Read functions fetch a header's bytes from the archive first.
 * ZipCentralSizes then resolves saturated central-header fields against the ZIP64 extra field.
 */
#include "engine/formats/zip/zip_records.h"

namespace engine {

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

Zip64EndRecord ParseZip64EndRecord(const uint8_t (&p)[kZip64EndRecordSize]) {
  Zip64EndRecord r;
  r.signature = Get32(p);
  r.recordSize = Get64(p + 4);
  r.versionMadeBy = Get16(p + 12);
  r.versionNeeded = Get16(p + 14);
  r.diskNumber = Get32(p + 16);
  r.centralDisk = Get32(p + 20);
  r.entriesOnDisk = Get64(p + 24);
  r.totalEntries = Get64(p + 32);
  r.centralSize = Get64(p + 40);
  r.centralOffset = Get64(p + 48);
  return r;
}

Zip64Locator ParseZip64Locator(const uint8_t (&p)[kZip64LocatorSize]) {
  Zip64Locator l;
  l.signature = Get32(p);
  l.endRecordDisk = Get32(p + 4);
  l.endRecordOffset = Get64(p + 8);
  l.totalDisks = Get32(p + 16);
  return l;
}

bool ReadZipLocalHeader(ArchiveInput& in, int64_t pos, ZipLocalHeader& h) {
  uint8_t b[kZipLocalHeaderSize];
  // A negative position or a short read leaves h untouched and returns false.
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

// Walks the extra field as blocks of a 16-bit id, a 16-bit length and that many data bytes. Only
// the first block with id 1 is read, and a block that overruns the field stops the search.
ZipEntrySizes ZipCentralSizes(const ZipCentralHeader& h, const uint8_t* extra, size_t extraLength) {
  constexpr uint32_t kSaturated = 0xFFFFFFFF;
  // Starts from the central header's values, marked complete, so an entry with nothing saturated
  // returns them unchanged.
  ZipEntrySizes s{h.packedSize, h.unpackedSize, h.localHeaderOffset, h.diskNumberStart, true};
  if (!h.NeedsZip64()) return s;
  bool unpacked = h.unpackedSize == kSaturated, packed = h.packedSize == kSaturated,
       offset = h.localHeaderOffset == kSaturated, disk = h.diskNumberStart == 0xFFFF;
  size_t i = 0;
  while (i + 4 <= extraLength) {
    const uint16_t id = Get16(extra + i), len = Get16(extra + i + 2);
    const size_t end = i + 4 + len;
    // A block whose length runs past the extra field ends the search, and any field still
    // saturated leaves the result incomplete.
    if (end > extraLength) break;
    if (id == 0x0001) {
      size_t p = i + 4;
      // Values are taken in a fixed order, and only for saturated fields. Example: only packedSize
      // saturated, with block length 8: p starts at i+4, the unpacked size is skipped, and the
      // packed size is read from extra+i+4.
      if (unpacked && p + 8 <= end) s.unpacked = Get64(extra + p), p += 8, unpacked = false;
      if (packed && p + 8 <= end) s.packed = Get64(extra + p), p += 8, packed = false;
      if (offset && p + 8 <= end) {
        s.localOffset = Get64(extra + p);
        // Records where the 64-bit offset sits within the extra field, so that the field's
        // position is known.
        s.localOffsetInExtra = static_cast<int32_t>(p);
        p += 8, offset = false;
      }
      if (disk && p + 4 <= end) s.disk = Get32(extra + p), disk = false;
      break;
    }
    i = end;
  }
  // Example: unpackedSize saturated, but the id 1 block has length 0. No value is read, so
  // complete is false.
  s.complete = !(unpacked || packed || offset || disk);
  return s;
}

}  // namespace engine
