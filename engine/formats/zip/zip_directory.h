#pragma once
#include <cstdint>

#include "engine/core/archive_input.h"
#include "engine/formats/zip/zip_records.h"

namespace engine {

// Where an end record says the central directory is. The extractor and the lister both find
// the directory through here.
struct ZipDirectory {
  ZipEndRecord end;           // the end record found (the nearest one when none names a directory)
  bool zip64Locator = false;  // a ZIP64 end-record locator sits right before the end record
  int64_t start = 0;          // file offset of the first central header
  int64_t endRecords = 0;     // file offset of the first end record (ZIP64 or classic)
  int64_t base = 0;           // what the offsets in the records count from
  uint64_t entries = 0;       // total entries the end records give
};

enum class ZipDirectoryFind { Found, NoEndRecord, NoDirectory };

// Offsets in the records count from the start of the archive inside a self-extracting program
// when detection found it through the program's string resource.
int64_t ZipOffsetBase(int64_t sfxArchiveOffset, int64_t archiveStart);

// Searches the last kZipEndSearchSpan bytes backwards for the end record whose central
// directory is there: a "PK\5\6" inside the archive comment names none and is passed over.
// NoDirectory: end records were found but none names a directory (dir.end is the nearest).
ZipDirectoryFind FindZipDirectory(ArchiveInput& in, int64_t offsetBase, ZipDirectory& dir);

// The central directory that the end record `end` describes, when it is there: at its stored
// offset (from offsetBase), else directly before the end records (a program put in front of
// the archive without its offsets being adjusted). Saturated fields are taken from the ZIP64
// end record.
bool LocateZipDirectory(ArchiveInput& in, const ZipEndRecord& end, int64_t offsetBase, ZipDirectory& dir);

}  // namespace engine
