#pragma once
#include <cstdint>

#include "engine/core/archive_input.h"
#include "engine/sfx/sfx_convert.h"

namespace engine {

// Writes the ZIP archive at the end of a program as a plain archive: everything from the
// first local header to the end records as it stands, with every offset that the central
// directory, the ZIP64 end records and the end record hold moved to count from the new file's
// start; the archive comment is dropped. Each entry must lie whole between its local header
// and the directory (entries with data descriptors included).
SfxStatus RebaseZipArchive(ArchiveInput& in, int64_t offsetBase, SfxOutput& out);

}  // namespace engine
