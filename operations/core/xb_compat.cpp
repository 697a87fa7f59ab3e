/*
 * Holds small compatibility routines: a folder test, character-set tests, the first byte's code,
 * the program's folder, and short dates. A date text is split by DateFields into one to four-digit
 * fields; StrToDate gives them meaning and checks the result. CtoD substitutes today for a bad
 * text, and DateToStr writes the same form back.
 */
#include "operations/core/xb_compat.h"

#include <charconv>
#include <filesystem>
#include <unistd.h>
#include <vector>

bool DirExists(const std::string& path)
{
    // Same answer as "can the current folder be changed there", without touching the current
    // folder that other code may be relying on.
    std::error_code ec;
    // X_OK on a folder is search permission, which is what entering it needs.
    return !path.empty() && std::filesystem::is_directory(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// An empty text gives true.
bool AllCharsIn(std::string_view s, const TCharSet& set)
{
    for (char c : s)
        if (!set.test(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Any byte outside 'A'..'Z' gives false, so "README.TXT" is not upper because of its '.'. An empty
// text gives true.
bool IsUpper(std::string_view s)
{
    TCharSet upper;
    for (int c = 'A'; c <= 'Z'; ++c)
        upper.set(static_cast<std::size_t>(c));
    return AllCharsIn(s, upper);
}

// The byte is read as unsigned, so codes run 0..255; an empty text gives 0.
int Asc(std::string_view s) { return s.empty() ? 0 : static_cast<unsigned char>(s.front()); }

std::string ProgramFolder()
{
    std::error_code ec;
    // Read through the Linux /proc link. Without it, the relative "./" is returned.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "./";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

namespace {

void AppendTwoDigits(std::string& out, int value)
{
    // Only the last two digits are written: a year of 2024 passed as 24 gives "24", and 7 gives
    // "07".
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// Splits "a/b/c" into its numeric fields; blanks around the fields are allowed.
std::optional<std::vector<std::pair<int, std::size_t>>> DateFields(std::string_view text)
{
    std::vector<std::pair<int, std::size_t>> fields;  // value, number of digits
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && text[i] == ' ')
            ++i;
    };
    skipBlanks();
    while (true) {
        const std::size_t begin = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        // Each field needs one to four digits, so "12//24" and "12345/1" are rejected.
        if (i == begin || i - begin > 4)
            return std::nullopt;
        int value = 0;
        std::from_chars(text.data() + begin, text.data() + i, value);
        fields.emplace_back(value, i - begin);
        skipBlanks();
        if (i == text.size())
            break;
        // A fourth field, or any separator other than kDateSeparator, rejects the text.
        if (text[i] != kDateSeparator || fields.size() == 3)
            return std::nullopt;
        ++i;
        skipBlanks();
    }
    // " 3 / 7 " gives the fields (3,1) and (7,1); a lone number is rejected.
    if (fields.size() < 2)
        return std::nullopt;
    return fields;
}

}  // namespace

std::string DateToStr(const QDate& date)
{
    std::string out;
    if (!date.isValid())
        return out;
    AppendTwoDigits(out, date.month());
    out += kDateSeparator;
    AppendTwoDigits(out, date.day());
    out += kDateSeparator;
    AppendTwoDigits(out, date.year() % 100);
    return out;
}

std::optional<QDate> StrToDate(std::string_view text)
{
    const auto fields = DateFields(text);
    if (!fields)
        return std::nullopt;
    const int month = (*fields)[0].first;
    const int day = (*fields)[1].first;
    int year = QDate::currentDate().year();
    if (fields->size() == 3) {
        const auto [value, digits] = (*fields)[2];
        // "24" gives 2024, "85" gives 1985, and "7" gives 2007. A three-digit year such as "024"
        // is rejected.
        if (digits <= 2)
            year = value >= 80 ? 1900 + value : 2000 + value;
        else if (digits == 4)
            year = value;
        else
            return std::nullopt;
    }
    // QDate rejects impossible dates such as 02/30 or month 13.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QDate CtoD(std::string_view text)
{
    if (const auto date = StrToDate(text))
        return *date;
    return QDate::currentDate();
}
