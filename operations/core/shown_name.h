#pragma once
// How a stored name is shown. Proper case is for names written wholly in capitals (DOS names:
// "README.TXT" shows as "Readme.txt"); a name with any small letter is shown as stored, since
// on a case-sensitive system any other spelling names a file that does not exist. The shown
// text is never used to find, open or create a file.
#include <string>
#include <string_view>

// A file name (or a stored path ending in one): proper case, the extension in small letters.
std::string ShownFileName(std::string_view name);
// A folder or a whole stored path: proper case.
std::string ShownPath(std::string_view path);
// True when the text holds no small letter (of any alphabet).
bool WhollyCapitals(std::string_view text);
