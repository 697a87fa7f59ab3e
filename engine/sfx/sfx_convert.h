#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/arc_type.h"
#include "engine/core/archive_input.h"
#include "engine/sfx/sfx_output.h"

namespace engine {

// How a conversion ended.
enum class SfxStatus {
  Converted,       // the plain archive was written
  NotConvertible,  // no self-extractor is set, or its type is not one that is converted
  SameFile,        // the output names the program itself
  Declined,        // the output exists and its owner kept it
  InputError,      // the program cannot be opened
  OutputError,     // the output could not be created, written or put in place
  BadArchive,      // the archive inside the program is damaged or cut short
};

std::string_view SfxStatusName(SfxStatus s);
// The engine message id that tells the user about a failure (0 for Converted).
int SfxStatusMessage(SfxStatus s);

// What detection found in the program.
struct SfxSource {
  TArcType type = TArcType::NA;
  int64_t archiveStart = 0;      // one-based, as detection gives it
  int64_t sfxArchiveOffset = 0;  // the offset named by string resource 2, else 0
};

// True for the types that are turned into plain archives.
bool SfxTypeConverted(TArcType t);

// String resources 1 to 4 of a Windows program may name where its archive starts: the first
// all-digit value below the file size whose bytes classify as an archive. A resource that is
// not all digits, or too large, ends the search.
std::optional<int64_t> FindSfxArchiveByResources(ByteSource& in);

// Writes the archive inside the program `in` to `out` as a plain archive: copied as it stands
// when a string resource names its start, else ARJ with its main header rebuilt, ZIP with its
// offsets moved to count from the new file's start, the others copied from their first header.
SfxStatus ConvertSfxArchive(ArchiveInput& in, const SfxSource& src, SfxOutput& out);

}  // namespace engine
