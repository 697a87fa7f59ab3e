#pragma once
#include <string>
#include <string_view>

namespace engine {

// The character set of stored names that are not UTF-8: code page 437 for names made on
// MS-DOS or Windows (and ZIP), Latin-1 for names made on Unix-like systems (TAR, LHA entries
// whose header names such a system).
enum class NameCodePage { Cp437, Latin1 };

// True when the bytes are UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool ValidUtf8(std::string_view bytes);

// Text of a name stored in an archive: valid UTF-8 is kept, anything else is read in the given
// code page and given as UTF-8.
std::string StoredNameText(std::string_view bytes, NameCodePage page = NameCodePage::Cp437);
// The same into `out` (its capacity reused: walkers call it for every entry).
void StoredNameTextInto(std::string& out, std::string_view bytes, NameCodePage page = NameCodePage::Cp437);

}  // namespace engine
