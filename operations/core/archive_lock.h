#pragma once
// One job per archive at a time, across processes (Parcelon, Parcelpeek, the scheduler,
// jobprobe, a job started from cron or ssh): every writer builds its new archive from the
// archive as it read it, so two jobs at once would keep only the last one's work.
//
// The lock is an advisory `flock` held for the whole job on a file in a folder that depends on
// the user alone, never on the environment a program was started with: the user's runtime folder
// /run/user/UID/parcelon-jobs when that folder is the user's own with mode 0700, else
// parcelon/jobs in the user's cache folder ($XDG_CACHE_HOME when that folder is the user's own,
// else ~/.cache of the user's entry in the password database), which no other user can create. The folder is the user's own, 0700 and
// no link, or no lock is taken. The lock's name is a digest of the real path of the archive's
// folder and of the case-folded file name, so every spelling of one archive (links, "..", case on
// a case-insensitive volume) meets the same lock and the archive itself may be replaced (a new
// inode) by each job. The holder removes the file before it lets go; a waiter that then holds a
// removed file tries again. A process that dies lets go by itself.
#include <functional>
#include <string>

class ArchiveLock {
public:
    enum class State { Held, Busy, NoFolder, Cancelled };
    // How long a second job waits for the first to end before it gives up.
    static constexpr int kWaitMs = 5000;
    // Called about every 20 ms while another holder keeps the lock (a window keeps drawing and
    // answering its keys there); false gives up at once (Cancelled).
    using KeepWaiting = std::function<bool()>;

    // Takes the lock of `archive`, waiting up to `waitMs` while another job holds it.
    explicit ArchiveLock(const std::string& archive, int waitMs = kWaitMs, const KeepWaiting& keepWaiting = {});
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

    State Result() const { return state_; }
    bool Held() const { return state_ == State::Held; }
    // What a job that could not take the lock says: the archive's name and why (caption
    // "Parcelon", error icon); nothing for a wait the user cancelled.
    void SayRefused() const;

    // The folder of the locks; empty when none can be used.
    static std::string LockFolder();
    // The lock file of an archive; empty when no lock folder can be used.
    static std::string LockPathOf(const std::string& archive);

private:
    std::string archive_;
    std::string path_;
    int fd_ = -1;
    State state_ = State::NoFolder;
};
