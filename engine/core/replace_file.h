#pragma once
#include <sys/types.h>

#include <string>

#include "engine/core/file_identity.h"
#include "engine/core/file_stream.h"

namespace engine {

// Creates a new file that did not exist, in `folder` (empty: the current one), named `stem` +
// `suffix` when that name is free, else `stem` + "." + six random characters + `suffix`.
// Returns the path, or an empty string when no file could be created.
std::string CreateUniqueFile(FileStream& stream, const std::string& folder, const std::string& stem,
                             const std::string& suffix, mode_t mode);

// Puts `source` in place of `target` by renaming it over the target, so the target is always
// either the old or the complete new file. Across file systems the source is first copied into
// a temporary file beside the target. False when that fails (the target is then unchanged).
bool ReplaceByRename(const std::string& target, const std::string& source);

// Folder part of a path with its trailing "/", or empty; and the name part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

}  // namespace engine
