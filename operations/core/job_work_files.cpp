/*
 * Names, clears and copies the job's work files beside an archive. WorkNameBeside builds a name
 * from the marker, this process's pid, a random six-character tag and the archive's file name.
 * RemoveStaleWorkFiles later reads such names back to a pid, through MakerOf and TempMakerOf (the
 * engine's temporaries), and unlinks only those whose maker is gone. CopyWithMode gives a run a
 * fresh copy that carries the source's permission bits.
 */
#include "operations/core/job_work_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <random>
#include <string_view>

#include "engine/core/file_mode.h"
#include "engine/core/pending_file.h"
#include "engine/core/shared_routines.h"
#include "operations/core/archive_names.h"

namespace {

constexpr std::string_view kMarker = ".parcelon-job-";
constexpr size_t kTagLength = 6;

// The pid in a work name made for `name`, or 0 when the name is not of that shape. libzip's own
// temporary beside a work name (NAME + "." + six characters), as older runs left it, counts as
// the work file's.
pid_t MakerOf(std::string_view entry, std::string_view name)
{
    if (entry.substr(0, kMarker.size()) != kMarker)
        return 0;
    entry.remove_prefix(kMarker.size());
    long long pid = 0;
    size_t digits = 0;
    // At most ten digits are read, so the value fits in a long long;
    // ".parcelon-job-4321-a1b2c3-data.zip" with name "data.zip" gives 4321.
    while (digits < entry.size() && entry[digits] >= '0' && entry[digits] <= '9' && digits < 10)
        pid = pid * 10 + (entry[digits++] - '0');
    // The length check guarantees a dash, the tag, a dash and at least one more character, so the
    // indexing below stays in range.
    if (digits == 0 || pid <= 0 || entry.size() < digits + 1 + kTagLength + 1 || entry[digits] != '-')
        return 0;
    entry.remove_prefix(digits + 1);
    for (size_t i = 0; i < kTagLength; ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i])))
            return 0;
    if (entry[kTagLength] != '-')
        return 0;
    entry.remove_prefix(kTagLength + 1);
    // The libzip form is the name plus "." plus six characters, seven more in all:
    // "data.zip.Ab12Cd" for "data.zip".
    if (entry != name && !(entry.size() == name.size() + 7 && entry.substr(0, name.size()) == name &&
                           entry[name.size()] == '.'))
        return 0;
    return static_cast<pid_t>(pid);
}

// The pid in an engine temporary ".parcelon-tmp-PID-XXXXXXXX", or 0.
pid_t TempMakerOf(std::string_view entry)
{
    if (entry.substr(0, engine::kSinkTempPrefix.size()) != engine::kSinkTempPrefix)
        return 0;
    entry.remove_prefix(engine::kSinkTempPrefix.size());
    long long pid = 0;
    size_t digits = 0;
    while (digits < entry.size() && entry[digits] >= '0' && entry[digits] <= '9' && digits < 10)
        pid = pid * 10 + (entry[digits++] - '0');
    // Exactly the digits, a dash and eight characters: nothing may follow the random part.
    if (digits == 0 || pid <= 0 || entry.size() != digits + 1 + 8 || entry[digits] != '-')
        return 0;
    for (size_t i = digits + 1; i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i])))
            return 0;
    return static_cast<pid_t>(pid);
}

bool MakerGone(pid_t pid)
{
    // This process runs one job at a time: what it made before is no longer in use.
    if (pid == ::getpid())
        return true;
    // Signal 0 only probes for the process; EPERM (a process of another user) counts as running,
    // so its files stay.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string WorkNameBeside(const std::string& archive)
{
    // Seeded once per process and shared by every call.
    static std::mt19937 random{std::random_device{}()};
    const std::string folder = engine::ExtractFilePath(archive);
    const std::string name = engine::ExtractFileName(archive);
    const std::string marker = std::string(kMarker) + std::to_string(::getpid()) + "-";
    for (;;) {
        std::string tag;
        for (size_t i = 0; i < kTagLength; ++i)
            tag += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        const std::string candidate = folder + marker + tag + "-" + name;
        // A taken name is retried with a new tag.
        if (!EntryExists(candidate))
            return candidate;
    }
}

void RemoveStaleWorkFiles(const std::string& archive)
{
    const std::string folder = engine::ExtractFilePath(archive);
    const std::string name = engine::ExtractFileName(archive);
    // Working through the folder's descriptor keeps fstatat and unlinkat on the folder that was
    // listed; an archive name without a folder lists the current one.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    // On success the DIR owns the descriptor and closedir closes it; on failure it is still ours
    // to close.
    DIR* d = ::fdopendir(dir);
    if (!d) {
        ::close(dir);
        return;
    }
    struct stat st;
    while (const dirent* e = ::readdir(d)) {
        pid_t pid = MakerOf(e->d_name, name);
        if (pid == 0)
            pid = TempMakerOf(e->d_name);
        if (pid == 0 || !MakerGone(pid))
            continue;
        // Only a plain file of this user's: never a folder, a link or another user's file.
        if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        ::unlinkat(dir, e->d_name, 0);
    }
    ::closedir(d);
}

bool CopyWithMode(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    // Only the permission bits are kept; if fstat fails, 0600 is used.
    const mode_t mode = ::fstat(in, &st) == 0 ? st.st_mode & 0777 : 0600;
    // O_EXCL with O_NOFOLLOW fails on anything already at `to`, a link included, so only a file
    // made here is written.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        ::close(in);
        return false;
    }
    // The umask may have taken bits the archive has: given back before any byte is in.
    bool ok = engine::ApplyModeIfKept(out, mode);
    char buf[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        // An interrupted read is retried; 0 ends the copy well, a negative result fails it.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            // A write of zero bytes counts as a failure, so the loop cannot spin without progress.
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    ::close(in);
    // A failing close fails the copy, since a late write error can appear there.
    if (::close(out) != 0)
        ok = false;
    // O_EXCL made `to` ours, so unlinking it removes only this call's partial copy.
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}
