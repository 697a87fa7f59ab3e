#include "operations/core/archive_lock.h"
#include "platform/core/raw_path.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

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

// The user's home as the password database has it (not $HOME, which sudo and su may keep).
std::string UserHome()
{
    std::vector<char> buffer(16384);
    struct passwd entry, *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

// The folder's real path, or the path itself made whole when it does not exist.
std::string RealFolder(const std::string& folder)
{
    char* real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (!real) {
        std::error_code ec;
        return std::filesystem::absolute(folder, ec).lexically_normal().string();
    }
    std::string out(real);
    std::free(real);
    return out;
}

}  // namespace

std::string ArchiveLock::LockFolder()
{
    const std::string runtime = "/run/user/" + std::to_string(::geteuid());
    struct stat st;
    // The runtime folder as the login manager makes it: the user's own, 0700, no link.
    if (::lstat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 0777) == 0700 && PrivateFolder(runtime + "/parcelon-jobs"))
        return runtime + "/parcelon-jobs";
    // $XDG_CACHE_HOME only when it is this user's own: `sudo -E` keeps the other user's.
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        std::error_code ec;
        std::filesystem::create_directories(xdg, ec);
        if (::lstat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
            cache = xdg;
    }
    if (cache.empty()) {
        const std::string home = UserHome();
        if (home.empty())
            return {};
        cache = home + "/.cache";
    }
    std::error_code ec;
    std::filesystem::create_directories(cache, ec);
    ::mkdir((cache + "/parcelon").c_str(), 0700);
    const std::string folder = cache + "/parcelon/jobs";
    return PrivateFolder(folder) ? folder : std::string();
}

std::string ArchiveLock::LockPathOf(const std::string& archive)
{
    const std::string folder = LockFolder();
    if (folder.empty())
        return {};
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(archive, ec).lexically_normal();
    const std::string parent = full.parent_path().string();
    // The folder by its real path, the name case-folded: "A.ZIP" on a FAT stick is "a.zip".
    const std::string key = RealFolder(parent.empty() ? "/" : parent) + "/" +
                            platform::PathStdString(platform::PathFromStdString(full.filename().string()).toCaseFolded());
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256).toHex().left(32);
    return folder + "/" + digest.toStdString() + ".lock";  // not a path
}

ArchiveLock::ArchiveLock(const std::string& archive, int waitMs, const KeepWaiting& keepWaiting)
    : archive_(archive), path_(LockPathOf(archive))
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
        if (keepWaiting && !keepWaiting()) {
            state_ = State::Cancelled;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(keepWaiting ? 20 : 10));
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
    if (state_ == State::Cancelled)
        return;
    const QString why = state_ == State::Busy ? "Another job is writing this archive: try again when it has ended"
                                              : "This job cannot be locked: no private lock folder";
    platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromStdString(archive_) + "\r" + why,
                              platform::MsgIcon::Error, platform::mbOK);
}
