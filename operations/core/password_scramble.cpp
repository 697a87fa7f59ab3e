/*
 * Shifts each byte of a password by its length minus a fixed offset, wrapping modulo 256, and
 * gives files owner-only modes.
 */
#include "operations/core/password_scramble.h"

#include <filesystem>

namespace {
// Fixed for good: definition files written with one offset read back only with the same one.
constexpr int kScrambleOffset = 71;

std::string Shift(const std::string& text, int delta)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>((static_cast<unsigned char>(c) + delta) & 0xFF);
    return out;
}
}  // namespace

std::string ScramblePassword(const std::string& password)
{
    // A 5-byte text shifts by 5 - 71 = -66; the shift keeps the size, so UnscramblePassword adds
    // the same 66 back.
    return Shift(password, static_cast<int>(password.size()) - kScrambleOffset);
}

std::string UnscramblePassword(const std::string& scrambled)
{
    return Shift(scrambled, kScrambleOffset - static_cast<int>(scrambled.size()));
}

bool MakeFilePrivate(const std::string& path)
{
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    return !ec;
}
