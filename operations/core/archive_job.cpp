#include "operations/core/archive_job.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "engine/core/replace_file.h"
#include "operations/core/job_work_files.h"

ArchiveJob::ArchiveJob(const std::string& archive, const ArchiveLock::KeepWaiting& keepWaiting, int waitMs)
    : lock_(archive, waitMs, keepWaiting), archive_(archive)
{
    if (!lock_.Held())
        return;
    // Leftovers first: the stamp is of the archive as the sweep left it.
    RemoveStaleWorkFiles(archive_);
    stamp_ = engine::StampOf(archive_);
}

void ArchiveJob::Published(const engine::FileStamp& stamp)
{
    stamp_ = stamp;
    published_ = true;
}

bool ArchiveJob::Changed() const { return engine::StampOf(archive_) != stamp_; }

ArchiveJob::Put ArchiveJob::PutInPlace(const std::string& work,
                                       const std::function<bool(const std::string& old)>& dispose)
{
    const engine::FileStamp mine = engine::StampOf(work);
    bool oldAtWork = false;
    int err = engine::PublishNamed(AT_FDCWD, work, AT_FDCWD, archive_, stamp_, &oldAtWork, true);
    if (err == ENOTSUP) {
        // No exchange here: the old archive goes first, then the new one takes the free name.
        if (Changed()) {
            ::unlink(work.c_str());
            return Put::Changed;
        }
        if (!dispose(archive_) || engine::StampOf(archive_).exists) {
            ::unlink(work.c_str());
            return Put::Failed;
        }
        err = engine::PublishNamed(AT_FDCWD, work, AT_FDCWD, archive_, engine::FileStamp{}, &oldAtWork);
    } else if (err == 0 && oldAtWork && !dispose(work)) {
        // The old archive cannot go where it should: it takes its name back, and the job fails.
        if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, archive_.c_str(), RENAME_EXCHANGE) == 0)
            ::unlink(work.c_str());
        return Put::Failed;
    }
    if (err) {
        if (!oldAtWork)
            ::unlink(work.c_str());
        return err == EBUSY || err == EEXIST ? Put::Changed : Put::Failed;
    }
    Published(mine);
    return Put::Done;
}

bool ArchiveJob::RemoveOwn()
{
    if (!published_ || engine::RemoveIfStamp(archive_, stamp_) != 0)
        return false;
    stamp_ = {};
    return true;
}
