#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/archive_input.h"

namespace engine {

// ZIP records as they lie on disk. One parser for the whole engine: the extractor, the lister
// and the self-extractor tools read the same layouts.
constexpr uint32_t kZipLocalSignature = 0x04034B50;
constexpr uint32_t kZip250LocalSignature = 0x50000000;  // the older layout's local header
constexpr uint32_t kZipCentralSignature = 0x02014B50;
constexpr uint32_t kZipEndSignature = 0x06054B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;

constexpr size_t kZipLocalHeaderSize = 30;
constexpr size_t kZipCentralHeaderSize = 46;
constexpr size_t kZipEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndRecordSize = 56;
// The end record plus the longest archive comment: where the end record must be.
constexpr size_t kZipEndSearchSpan = kZipEndRecordSize + 0xFFFF;

// General-purpose flag bits.
constexpr uint16_t kZipFlagEncrypted = 0x0001;
constexpr uint16_t kZipFlagDataDescriptor = 0x0008;

// External attribute bits of the DOS attribute byte.
constexpr uint32_t kDosReadOnly = 0x01, kDosVolumeLabel = 0x08, kDosFolder = 0x10;

struct ZipLocalHeader {
  uint32_t signature = 0;
  uint16_t versionNeeded = 0, flags = 0, method = 0, dosTime = 0, dosDate = 0;
  uint32_t crc32 = 0, packedSize = 0, unpackedSize = 0;
  uint16_t nameLength = 0, extraLength = 0;

  bool SignatureValid() const { return signature == kZipLocalSignature || signature == kZip250LocalSignature; }
  // Bytes from the header's start to the entry's data.
  uint64_t DataOffset() const { return kZipLocalHeaderSize + uint64_t{nameLength} + extraLength; }
};

struct ZipCentralHeader {
  uint32_t signature = 0;
  uint16_t versionMadeBy = 0, versionNeeded = 0, flags = 0, method = 0, dosTime = 0, dosDate = 0;
  uint32_t crc32 = 0, packedSize = 0, unpackedSize = 0;
  uint16_t nameLength = 0, extraLength = 0, commentLength = 0, diskNumberStart = 0, internalAttributes = 0;
  uint32_t externalAttributes = 0, localHeaderOffset = 0;

  bool SignatureValid() const { return signature == kZipCentralSignature; }
  // Bytes of the whole record: fixed part, name, extra field and comment.
  uint64_t RecordLength() const {
    return kZipCentralHeaderSize + uint64_t{nameLength} + extraLength + commentLength;
  }
  uint32_t DosDateTime() const { return uint32_t{dosDate} << 16 | dosTime; }
  uint8_t HostSystem() const { return static_cast<uint8_t>(versionMadeBy >> 8); }
  // A size saturated: the real sizes sit in the ZIP64 extra field.
  bool SizesInZip64Extra() const { return packedSize == 0xFFFFFFFF || unpackedSize == 0xFFFFFFFF; }
  // Any size or offset saturated: the real value sits in a ZIP64 extra field.
  bool NeedsZip64() const {
    return packedSize == 0xFFFFFFFF || unpackedSize == 0xFFFFFFFF || localHeaderOffset == 0xFFFFFFFF ||
           diskNumberStart == 0xFFFF;
  }
};

struct ZipEndRecord {
  uint32_t signature = 0;
  uint16_t diskNumber = 0, centralDisk = 0, entriesOnDisk = 0, totalEntries = 0;
  uint32_t centralSize = 0, centralOffset = 0;
  uint16_t commentLength = 0;
  int64_t position = -1;  // where the record was found in the file

  // The comment would run past the end of the file: the archive was cut short.
  bool CommentCut(int64_t fileSize) const {
    return position + static_cast<int64_t>(kZipEndRecordSize) + commentLength > fileSize;
  }
  // More than one disk: the archive was split.
  bool IsSplit() const { return diskNumber != 0 || centralDisk != 0 || entriesOnDisk != totalEntries; }
  bool NeedsZip64() const {
    return diskNumber == 0xFFFF || centralDisk == 0xFFFF || entriesOnDisk == 0xFFFF || totalEntries == 0xFFFF ||
           centralSize == 0xFFFFFFFF || centralOffset == 0xFFFFFFFF;
  }
};

// The ZIP64 end record (its fixed part) and the locator that points at it.
struct Zip64EndRecord {
  uint32_t signature = 0;
  uint64_t recordSize = 0;  // bytes after this field: 44 without extensible data
  uint16_t versionMadeBy = 0, versionNeeded = 0;
  uint32_t diskNumber = 0, centralDisk = 0;
  uint64_t entriesOnDisk = 0, totalEntries = 0, centralSize = 0, centralOffset = 0;

  bool IsSplit() const { return diskNumber != 0 || centralDisk != 0 || entriesOnDisk != totalEntries; }
};

struct Zip64Locator {
  uint32_t signature = 0, endRecordDisk = 0;
  uint64_t endRecordOffset = 0;
  uint32_t totalDisks = 0;
};

// Each parser takes exactly its record's fixed size; the caller checks the signature.
ZipLocalHeader ParseZipLocalHeader(const uint8_t (&p)[kZipLocalHeaderSize]);
ZipCentralHeader ParseZipCentralHeader(const uint8_t (&p)[kZipCentralHeaderSize]);
ZipEndRecord ParseZipEndRecord(const uint8_t (&p)[kZipEndRecordSize]);
Zip64EndRecord ParseZip64EndRecord(const uint8_t (&p)[kZip64EndRecordSize]);
Zip64Locator ParseZip64Locator(const uint8_t (&p)[kZip64LocatorSize]);

// Reads a record at pos; false when the file ends first.
bool ReadZipLocalHeader(ArchiveInput& in, int64_t pos, ZipLocalHeader& h);
bool ReadZipCentralHeader(ArchiveInput& in, int64_t pos, ZipCentralHeader& h);

// An entry's sizes, local header offset and disk: the central header's, or where one is
// saturated, the ZIP64 extra field's (which holds, each only when saturated, the unpacked size,
// the packed size, the local header offset and the disk number, in that order). `complete` is
// false when a saturated field has no value in the extra field.
struct ZipEntrySizes {
  uint64_t packed = 0, unpacked = 0, localOffset = 0;
  uint32_t disk = 0;
  bool complete = true;
  // Where in the extra field the ZIP64 local header offset lies (-1: in the central header).
  int32_t localOffsetInExtra = -1;
};
ZipEntrySizes ZipCentralSizes(const ZipCentralHeader& h, const uint8_t* extra, size_t extraLength);

}  // namespace engine
