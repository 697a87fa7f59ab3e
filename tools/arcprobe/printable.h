#pragma once
#include <string>
#include <string_view>

// A name from an archive made safe for a terminal and for line- and tab-separated output:
// control characters (tab and newline included) and DEL become "\t", "\n", "\r" or "\xHH",
// and a backslash that would start such a sequence is doubled. Other bytes pass unchanged.
std::string Printable(std::string_view name);
// The same, appended to `out` (a line built once per entry reuses its buffer).
void AppendPrintable(std::string& out, std::string_view name);
