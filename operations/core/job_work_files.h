#pragma once
// The job controller's own work files beside an archive (the new archive of an add over an
// existing one, the copy a run works on). Their names carry our marker and the pid of the
// process that made them, ".parcelon-job-PID-XXXXXX-NAME", so that a later job on the archive
// can tell one whose maker was killed from one in use and remove it; they are never wider than
// the archive they stand for.
#include <sys/types.h>

#include <string>

// A free work name beside `archive`.
std::string WorkNameBeside(const std::string& archive);

// Removes the work files beside `archive` that this user's processes made and that no running
// process owns any more (the maker is gone, or is this process, which runs no other job): the
// job's own names of the exact shape above, for this archive's name, and the engine's named
// temporaries (".parcelon-tmp-PID-XXXXXXXX", where the file system has no anonymous files). A
// leftover is only ever removed, never given the archive's name: a new archive takes the name
// before the old one goes, so no leftover is ever the only copy, and a file of that shape
// planted by anyone never becomes an archive.
void RemoveStaleWorkFiles(const std::string& archive);

// Copies `from` byte for byte to the new file `to`, which has `from`'s permission bits from its
// creation; false (and nothing at `to`) on any failure.
bool CopyWithMode(const std::string& from, const std::string& to);
