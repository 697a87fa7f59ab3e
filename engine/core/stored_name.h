#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Where a stored name that is not UTF-8 was made, which says how it is read. Cp437: on MS-DOS,
// Windows or OS/2 (and where a format names no system): shown and written as the UTF-8 of code
// page 437. Latin1: on a Unix-like system (TAR; ZIP, ARJ and LHA entries whose header names
// such a system): shown as Latin-1 and written under its own bytes, as unzip, lhasa and tar
// give it back, so a file stored by us comes back under the name it had.
enum class NameCodePage { Cp437, Latin1 };

// True when the bytes are UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool ValidUtf8(std::string_view bytes);

// Text of a name stored in an archive: valid UTF-8 is kept, anything else is read in the given
// code page and given as UTF-8.
std::string StoredNameText(std::string_view bytes, NameCodePage page = NameCodePage::Cp437);
// The same into `out` (its capacity reused: walkers call it for every entry).
void StoredNameTextInto(std::string& out, std::string_view bytes, NameCodePage page = NameCodePage::Cp437);

// The name an entry is extracted under: valid UTF-8 and Unix-made names keep their bytes,
// DOS-made ones become the UTF-8 of code page 437. Every extractor builds its output path from
// this, and the lister gives the same (TArcLister::OutputName), so a listed row finds its entry.
std::string StoredNameOutput(std::string_view bytes, NameCodePage page);
void StoredNameOutputInto(std::string& out, std::string_view bytes, NameCodePage page);

// A name as a format without a system field stores it for a DOS reader (BH): the bytes when
// they are ASCII or UTF-8, else their Latin-1 reading (how the folder list shows the name) in
// code page 437, so that the entry is shown and extracted under that reading; a character
// without a code page 437 form makes the whole name the UTF-8 of that reading.
std::string Cp437StoredName(std::string_view bytes);

// ZIP: the system in the central header's "version made by" (its high byte) and the UTF-8 flag
// (general-purpose bit 11). MS-DOS, OS/2, NTFS and VFAT are code page 437; every other system
// keeps its bytes, as does a name flagged UTF-8 whose bytes are not.
NameCodePage ZipNamePage(uint16_t versionMadeBy, uint16_t flags);
// ARJ: the host byte of the local header. MS-DOS, OS/2 and Windows are code page 437.
NameCodePage ArjNamePage(uint8_t hostOs);

}  // namespace engine
