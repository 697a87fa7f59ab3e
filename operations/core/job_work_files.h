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
// process owns any more (the maker is gone, or is this process, which runs no other job). Only
// names of the exact shape above, for this archive's name, are looked at. Where the archive
// itself is missing, a work file takes its name instead: that is a job killed between sending
// the old archive to the trash and renaming the complete new one.
void RemoveStaleWorkFiles(const std::string& archive);

// Copies `from` byte for byte to the new file `to`, which has `from`'s permission bits from its
// creation; false (and nothing at `to`) on any failure.
bool CopyWithMode(const std::string& from, const std::string& to);

// While one lives, the files this process creates get no permission bit that `mode` lacks (the
// umask takes them away at creation), so a writer's files for an archive are never readable by
// more users than the archive.
class WorkFileMask {
public:
    explicit WorkFileMask(mode_t mode);
    ~WorkFileMask();
    WorkFileMask(const WorkFileMask&) = delete;
    WorkFileMask& operator=(const WorkFileMask&) = delete;

private:
    mode_t saved_;
};
