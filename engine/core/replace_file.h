#pragma once
#include <sys/types.h>

#include <string>

#include "engine/core/file_identity.h"
#include "engine/core/file_stream.h"
#include "engine/core/path_parts.h"

namespace engine {

// Creates a new file that did not exist, in `folder` (empty: the current one), named `stem` +
// `suffix` when that name is free, else `stem` + "." + six random characters + `suffix`.
// Returns the path, or an empty string when no file could be created.
std::string CreateUniqueFile(FileStream& stream, const std::string& folder, const std::string& stem,
                             const std::string& suffix, mode_t mode);

// The one routine that puts a complete new file in place of a name, for every writer of whole
// files (extracted entries, LHA, BH and SFX archives, jobs, settings and definition files): a
// rename, so the name always shows either the old file or the whole new one, and a failure at
// any point leaves the old one as it was.
//
// No fsync, here or by the callers: the guarantee is against the process failing, not against
// the machine losing power. The peers (zip, tar, lha, 7-Zip) do not sync either; a sync per
// file would make extracting many small files many times slower; and the file systems in use
// flush a file's data before committing a rename over an existing name (ext4's
// auto_da_alloc, btrfs, xfs), which is the case where old data could otherwise be lost.

// Renames `from` over `to`, both in the folder open as `folder` (AT_FDCWD: names relative to
// the current folder, or absolute). 0, or the errno of the failure.
int RenameInFolder(int folder, const std::string& from, const std::string& to);

// Puts `source` in place of `target` by renaming it over the target (RenameInFolder). Across
// file systems the source is first copied into a temporary file beside the target. False when
// that fails (the target is then unchanged; the source stays where it was).
bool ReplaceByRename(const std::string& target, const std::string& source);

}  // namespace engine
