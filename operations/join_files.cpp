/*
 * Concatenates two files byte for byte into a third. JoinFiles deletes the old target, checks the
 * first source, creates the target and streams each source into it through AppendFile; any open or
 * write failure ends in std::runtime_error.
 */
#include "operations/join_files.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {
void AppendFile(const std::string& source, std::ofstream& out)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open file " + source);
    // The copy goes through a 64 KiB buffer instead of reading whole files into memory.
    std::vector<char> chunk(1 << 16);
    while (in) {
        // The last read comes up short and sets failbit, but gcount still holds the bytes it got,
        // so the final partial chunk is written before the loop ends.
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        out.write(chunk.data(), in.gcount());
    }
}
}  // namespace

bool JoinFiles(const std::string& first, const std::string& target, const std::string& second)
{
    std::error_code ec;
    // The error code form is used so that an absent target, or one that cannot be removed, does
    // not throw here.
    std::filesystem::remove(target, ec);
    // Only the first source is checked up front; a second source that cannot be opened throws
    // inside AppendFile after the first has already been written to the target.
    if (!std::filesystem::exists(first, ec))
        throw std::runtime_error("Cannot open file " + first);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("Cannot create file " + target);
    AppendFile(first, out);
    AppendFile(second, out);
    out.close();
    // Stream write errors are only looked at once, after close has flushed everything.
    if (!out)
        throw std::runtime_error("Cannot write file " + target);
    return std::filesystem::exists(target, ec);
}
