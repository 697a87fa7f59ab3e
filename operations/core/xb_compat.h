#pragma once
// Folder and character-set tests, the first character code, the program folder, and dates in
// the program's short date format.
#include <QDate>

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

using TCharSet = std::bitset<256>;

bool DirExists(const std::string& path);
bool AllCharsIn(std::string_view s, const TCharSet& set);
bool IsUpper(std::string_view s);
int Asc(std::string_view s);
// The program's folder with its trailing separator.
std::string ProgramFolder();

// Dates are written and read as month, day and two-digit year ("mm/dd/yy") whatever order the
// user's locale uses. Two-digit years use a fixed pivot: 80..99 are 1980..1999, 00..79 are
// 2000..2079. Four-digit years are read as given; "mm/dd" alone takes the current year.
inline constexpr char kShortDateFormat[] = "mm/dd/yy";
inline constexpr char kDateSeparator = '/';
std::string DateToStr(const QDate& date);
std::optional<QDate> StrToDate(std::string_view text);
// StrToDate, with today's date in place of a text that is no valid date. Callers for whom an
// empty or broken date changes what they select use StrToDate and decide themselves.
QDate CtoD(std::string_view text);
