#include "operations/core/archive_lock.h"
#include "platform/core/raw_path.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QString>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/core/ui_service.h"

namespace {

// A folder of this user's alone: made when missing, refused when it is a link, someone else's,
// or open to others.
bool PrivateFolder(const std::string& folder)
{
    ::mkdir(folder.c_str(), 0700);
    struct stat st;
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

std::string LockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        struct stat st;
        // The runtime folder must be the user's own (as the desktop makes it), else it is passed over.
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            PrivateFolder(std::string(runtime) + "/parcelon-jobs"))
            return std::string(runtime) + "/parcelon-jobs";
    }
    const std::string temp = platform::PathStdString(QDir::tempPath()) + "/parcelon-jobs-" + std::to_string(::geteuid());
    return PrivateFolder(temp) ? temp : std::string();
}

}  // namespace

std::string ArchiveLock::LockPathOf(const std::string& archive)
{
    const std::string folder = LockFolder();
    if (folder.empty())
        return {};
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(archive, ec).lexically_normal();
    const std::string parent = full.parent_path().string();
    // The folder by what it is, the name by its digest (names may be longer than a lock name can).
    std::string key, named = full.filename().string();
    struct stat st;
    if (::stat(parent.empty() ? "/" : parent.c_str(), &st) == 0) {
        key = std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-";
    } else {
        key = "path-";  // a folder that is not there: the whole path names the lock
        named = full.string();
    }
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(named), QCryptographicHash::Sha256).toHex().left(32);
    return folder + "/" + key + digest.toStdString() + ".lock";  // not a path
}

ArchiveLock::ArchiveLock(const std::string& archive, int waitMs) : archive_(archive), path_(LockPathOf(archive))
{
    if (path_.empty())
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before us may have removed the file as we opened it: only the file that
            // still has the name is the lock.
            struct stat held, named;
            if (::fstat(fd, &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino) {
                fd_ = fd;
                state_ = State::Held;
                return;
            }
            ::close(fd);
            continue;
        }
        const int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK && err != EINTR)
            return;
        if (std::chrono::steady_clock::now() >= deadline) {
            state_ = State::Busy;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ArchiveLock::~ArchiveLock()
{
    if (fd_ < 0)
        return;
    // Removed while it is still held, so that no one takes a file that is about to go.
    ::unlink(path_.c_str());
    ::close(fd_);
}

void ArchiveLock::SayRefused() const
{
    const QString why = state_ == State::Busy ? "Another job is writing this archive: try again when it has ended"
                                              : "This job cannot be locked: no private runtime folder";
    platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromStdString(archive_) + "\r" + why,
                              platform::MsgIcon::Error, platform::mbOK);
}
