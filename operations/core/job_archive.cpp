/*
 * Resolves where a job's archive lies and decides whether a job may write at that path, checking
 * the file type with stat before any file is opened. RefusedAsArchive relies on IsArchiveOfFormat,
 * which accepts IsLhaEndMarkOnly as a special case.
 */
#include "operations/core/job_archive.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/arc_type.h"
#include "engine/detect/detect.h"
#include "operations/core/archive_formats.h"
#include "engine/messages.h"

std::string ResolvedArchivePath(const std::string& path)
{
    if (path.empty())
        return {};
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec)
        return {};
    const std::string name = full.filename().string();
    if (name.empty() || name == "." || name == "..")
        return {};
    char folder[PATH_MAX];
    // Only the folder is resolved, so a link at the file name itself stays as named.
    if (!::realpath(full.parent_path().c_str(), folder))
        return {};
    const std::string resolved = folder;
    // This avoids a leading "//" when the folder is the root.
    return (resolved == "/" ? "" : resolved) + "/" + name;
}

bool IsLhaEndMarkOnly(const std::string& path)
{
    struct stat st;
    // The size is checked first, so only a one-byte regular file is ever opened.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 1)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The byte starts non-zero, so a failed read never counts as the end mark.
    char byte = 1;
    const bool zero = ::read(fd, &byte, 1) == 1 && byte == 0;
    ::close(fd);
    return zero;
}

bool IsArchiveOfFormat(const std::string& path, const std::string& format)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return false;
    if (format == "Lha" && IsLhaEndMarkOnly(path))
        return true;
    // A self-extracting archive of the format is one too.
    return JobFormatNamed(format) != JobFormat::None && FormatRow(engine::DetectArchive(path).type).family == format;
}

int RefusedAsArchive(const std::string& path, const std::string& format)
{
    struct stat st;
    // Nothing exists at that name, not even a dangling link, so the job may create it.
    if (::lstat(path.c_str(), &st) != 0)
        return 0;
    // A link is judged by what it names; one that names nothing is no archive to write.
    if (::stat(path.c_str(), &st) != 0)
        return engine::msg::InvalidArchive;
    if (S_ISDIR(st.st_mode))
        return engine::msg::IsDirectory;
    // An empty regular file is accepted without any format check.
    if (S_ISREG(st.st_mode) && (st.st_size == 0 || IsArchiveOfFormat(path, format)))
        return 0;
    return engine::msg::InvalidArchive;
}
