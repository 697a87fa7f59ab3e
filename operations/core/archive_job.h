#pragma once
// The one owner of a write of an archive. Every writer (jobs, deletes, comments, rebuilds, the
// scheduler, Parcelpeek's drops, the console's zip lines) holds one for as long as it writes:
//  1. it takes the archive's lock (archive_lock.h), so no second job of ours writes at once;
//  2. it sweeps the work files dead jobs left beside the archive (job_work_files.h: removed,
//     never renamed into place);
//  3. it reads the archive's stamp ("missing" is a stamp too).
// A result reaches the archive's name only against that stamp: the engines' publish calls are
// given it (`Expected`) and take the name only while it still shows that file (a new archive is
// linked without replacing anything; an existing one is exchanged with the new one, checked,
// and exchanged back when it was someone else's), and the controller's own work files go in
// through PutInPlace, which does the same. After each publish the stamp follows the new file, so
// the job knows what it put there and never removes what it did not.
#include <functional>
#include <string>

#include "engine/core/file_stamp.h"
#include "operations/core/archive_lock.h"

class ArchiveJob {
public:
    explicit ArchiveJob(const std::string& archive, const ArchiveLock::KeepWaiting& keepWaiting = {},
                        int waitMs = ArchiveLock::kWaitMs);
    ArchiveJob(const ArchiveJob&) = delete;
    ArchiveJob& operator=(const ArchiveJob&) = delete;

    bool Held() const { return lock_.Held(); }
    void SayRefused() const { lock_.SayRefused(); }
    const std::string& Archive() const { return archive_; }

    // What the archive's name showed after the sweep, or what this job put there since.
    const engine::FileStamp& Stamp() const { return stamp_; }
    // The stamp handed to an engine's publish call for the archive's name; the engine writes the
    // new file's stamp back when it publishes (see Published).
    engine::FileStamp& Expected() { return stamp_; }
    // Records that the job put the file of `stamp` at the archive's name.
    void Published(const engine::FileStamp& stamp);
    // Whether the name now shows something else than the job read or put there.
    bool Changed() const;

    enum class Put { Done, Changed, Failed };
    // Puts the complete work file `work` (beside the archive) at the archive's name: linked
    // without replacing anything when the job found no archive, else exchanged with the archive
    // while it is the one the job read, so the name is never empty. The old archive then goes to
    // `dispose` (under the name it has then) and `work` is gone. Where the file system cannot
    // exchange names, the old archive goes to `dispose` first, then the new one takes the free
    // name. On Changed or Failed the archive's name is as it was and the work file is removed.
    Put PutInPlace(const std::string& work, const std::function<bool(const std::string& old)>& dispose);
    // Removes the file at the archive's name only when it is the one this job published.
    bool RemoveOwn();

private:
    ArchiveLock lock_;
    std::string archive_;
    engine::FileStamp stamp_;
    bool published_ = false;
};
