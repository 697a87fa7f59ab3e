#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/dos_time.h"
#include "engine/formats/zip/zip_records.h"

namespace engine {

// Folders and volume labels are not extracted: the DOS attribute bits say so, and so do a
// name ending in a separator and a Unix folder mode (archives that omit the DOS bits).
bool ZipEntryIsFolderOrLabel(const ZipCentralHeader& h, std::string_view name);

// The mode for the extracted file: the Unix permission bits when the archive was made on Unix
// (host 3), else read-only for the DOS read-only bit; nullopt for the default mode. Type bits,
// set-id and sticky bits are never passed on; a symbolic link is written as a plain file that
// holds its target, with the default mode.
std::optional<mode_t> ZipEntryMode(const ZipCentralHeader& h);

}  // namespace engine
