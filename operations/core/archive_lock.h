#pragma once
// One job per archive at a time, across processes (Parcelon, Parcelpeek, the scheduler,
// jobprobe): every writer builds its new archive from the archive as it read it and renames it
// over the old one, so two jobs at once would keep only the last one's work.
//
// The lock is an advisory `flock` held for the whole job on a file of the user's runtime folder
// ($XDG_RUNTIME_DIR/parcelon-jobs, else <temp>/parcelon-jobs-<uid>; mode 0700, the user's own and
// no link), never beside the user's archive. Its name is made of the device and inode of the
// archive's folder and a digest of the archive's file name, so every spelling of one archive
// meets the same lock and the archive itself may be replaced (a new inode) by each job. The
// holder removes the file before it lets go; a waiter that then holds a removed file tries again.
// A process that dies lets go by itself.
#include <string>

class ArchiveLock {
public:
    enum class State { Held, Busy, NoFolder };
    // How long a second job waits for the first to end before it gives up.
    static constexpr int kWaitMs = 5000;

    // Takes the lock of `archive`, waiting up to `waitMs` while another job holds it.
    explicit ArchiveLock(const std::string& archive, int waitMs = kWaitMs);
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

    State Result() const { return state_; }
    bool Held() const { return state_ == State::Held; }
    // What a job that could not take the lock says: the archive's name and why (caption
    // "Parcelon", error icon).
    void SayRefused() const;

    // The lock file of an archive; empty when no lock folder can be used.
    static std::string LockPathOf(const std::string& archive);

private:
    std::string archive_;
    std::string path_;
    int fd_ = -1;
    State state_ = State::NoFolder;
};
