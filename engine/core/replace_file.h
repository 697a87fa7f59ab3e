#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

#include "engine/core/file_identity.h"
#include "engine/core/file_stamp.h"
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

// An archive's result takes the archive's name only while the name shows the file the job read
// (`expected`; "missing" included). `from` (in the folder open as `fromDir`) is a complete file
// of ours; `to` is the name in `toDir`.
//  - Expected missing: `to` is taken only while it is free, never replaced (EEXIST).
//  - Expected present: the two names are exchanged, so `to` is never empty, and the file that
//    left `to` must be the expected one, else the names are exchanged back (EBUSY). That old file
//    then stays under `from`, for the caller to remove or send to the trash. Where the file
//    system cannot exchange names, the stamp is compared right before a rename over `to`, and
//    the old file is gone; with `keepOld` nothing is done then (ENOTSUP), for a caller that
//    must keep the old file.
// 0, or the errno of the failure. `oldAtFrom` tells whether `from` now holds a file that is not
// the caller's new one (the old archive, or after a failed exchange back someone else's): the
// caller removes `from` as its own only when it is false.
int PublishNamed(int fromDir, const std::string& from, int toDir, const std::string& to, const FileStamp& expected,
                 bool* oldAtFrom, bool keepOld = false);

// Removes `path` only while it shows `expected` (it is moved aside first and checked there, so a
// file someone put at the name meanwhile stays). 0, EBUSY when it was another file, or the errno.
int RemoveIfStamp(const std::string& path, const FileStamp& expected);

// Tests take the path of file systems that refuse renameat2's flags (FAT, some FUSE and network
// mounts): the look right before a plain rename.
void SetRenameFlagsRefusedForTest(bool refused);

// A free temporary name in a folder, "PREFIX" + this process's id + "-" + eight random
// characters: a later job can tell one whose maker died from one in use.
std::string MakerTaggedName(std::string_view prefix);

}  // namespace engine
