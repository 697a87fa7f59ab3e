/*
 * Writes two files one after the other into a target through a temporary file beside it, which
 * then replaces the target by rename. Both sources are opened and checked as regular files first;
 * a failure at any step unlinks the temporary file and throws.
 */
#include "operations/core/join_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "engine/core/file_identity.h"
#include "engine/core/file_stream.h"
#include "engine/core/replace_file.h"

namespace {

void Copy(engine::FileStream& in, engine::FileStream& out)
{
    // 64 KiB at a time, until Read returns 0.
    std::vector<char> chunk(1 << 16);
    while (const size_t n = in.Read(chunk.data(), chunk.size()))
        out.Write(chunk.data(), n);
}

void OpenSource(engine::FileStream& stream, const std::string& path)
{
    struct stat st {};
    if (!stream.OpenRead(path) || ::fstat(stream.Descriptor(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error("Cannot open file " + path);
}

}  // namespace

bool JoinFiles(const std::string& first, const std::string& target, const std::string& second)
{
    engine::FileStream a, b, out;
    OpenSource(a, first);
    OpenSource(b, second);
    // Checked by file identity rather than by spelling, so a second name for one of the sources is
    // refused as well.
    if (engine::SameFile(target, first) || engine::SameFile(target, second))
        throw std::runtime_error("Cannot write " + target + " over one of its sources");

    // Created in the target's own folder, so the final rename stays within one file system.
    const std::string temp = engine::CreateUniqueFile(out, engine::FolderOf(target),
                                                      "." + engine::NameOf(target), ".tmp", 0666);
    if (temp.empty())
        throw std::runtime_error("Cannot create file " + target);
    try {
        Copy(a, out);
        Copy(b, out);
        // The umask gave the new file its read and write bits; execute follows the stub where
        // the same class may read.
        struct stat stub {}, made {};
        if (::fstat(a.Descriptor(), &stub) == 0 && ::fstat(out.Descriptor(), &made) == 0) {
            const mode_t given = made.st_mode & 0777;
            ::fchmod(out.Descriptor(), given | (((given & 0444) >> 2) & stub.st_mode & 0111));
        }
        // Close happens inside the try, so a failure while closing also discards the temporary
        // file.
        out.Close();
    } catch (...) {
        out.Discard();
        ::unlink(temp.c_str());
        throw std::runtime_error("Cannot write file " + target);
    }
    if (!engine::ReplaceByRename(target, temp)) {
        ::unlink(temp.c_str());
        throw std::runtime_error("Cannot create file " + target);
    }
    std::error_code ec;
    // The error_code form of exists does not throw; an error reads as false.
    return std::filesystem::exists(target, ec);
}
