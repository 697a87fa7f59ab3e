/*
 * Provides xBase-style text routines over byte strings. Positions count from 1, and 0 means none.
 * StrTran builds its result from the positions StrOccurrences collects.
 */
#include "operations/core/xb_string.h"

#include "operations/core/integer_list.h"

#include <new>

namespace {
// Space, tab, line feed and carriage return are the trimmed characters.
constexpr std::string_view kTrimChars{" \t\n\r", 4};
}

// At("c", "abc") gives 3; an empty text on either side gives 0.
int At(std::string_view sub, std::string_view s)
{
    if (sub.empty() || s.empty())
        return 0;
    const auto pos = s.find(sub);
    return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

int RAt(std::string_view sub, std::string_view s)
{
    if (sub.empty() || s.empty() || s.size() < sub.size())
        return 0;
    const auto pos = s.rfind(sub);
    return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

// A start below 1 counts as 1, a count below 0 runs to the end, and a count past the end is
// clipped. SubStr("abcdef", 2, 3) gives "bcd".
std::string SubStr(std::string_view s, int start, int count)
{
    if (start < 1)
        start = 1;
    if (count == 0 || static_cast<std::size_t>(start) > s.size())
        return {};
    const std::size_t from = static_cast<std::size_t>(start) - 1;
    const std::size_t n = count < 0 ? std::string_view::npos : static_cast<std::size_t>(count);
    return std::string(s.substr(from, n));
}

// The search resumes after each match, so matches never overlap: "aa" in "aaaa" is found at 1 and
// 3. The list is cleared even when sub is empty.
int StrOccurrences(std::string_view sub, std::string_view s, TIntegerList& list)
{
    list.Clear();
    if (sub.empty())
        return 0;
    for (auto pos = s.find(sub); pos != std::string_view::npos; pos = s.find(sub, pos + sub.size()))
        list.Add(static_cast<std::int32_t>(pos) + 1);
    return list.Count();
}

// For "a-b-c" with "-" to "+", start 2 and count 1: the matches are at {2, 4}, first and last are
// both 2, and only the second match is replaced, giving "a-b+c".
std::string StrTran(std::string_view s, std::string_view search, std::string_view replace, int start,
                    int count)
{
    if (search.empty() || search == replace || count == 0)
        return std::string(s);
    try {
        TIntegerList found;
        const int total = StrOccurrences(search, s, found);
        const int first = start <= 0 ? 1 : start;
        // A start past the last occurrence leaves the text unchanged.
        if (total == 0 || first > total)
            return std::string(s);
        const int last = count < 0 ? total : Min(total, first + count - 1);
        std::string out;
        out.reserve(s.size() + static_cast<std::size_t>(last - first + 1) * replace.size());
        std::size_t copied = 0;
        for (int i = first; i <= last; ++i) {
            // Positions in the list are 1-based, so 1 is taken off to get the offset.
            const auto at = static_cast<std::size_t>(found.Items(i - 1)) - 1;
            out.append(s.substr(copied, at - copied));
            out.append(replace);
            copied = at + search.size();
        }
        out.append(s.substr(copied));
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

int Min(int a, int b) { return a < b ? a : b; }

// Only ASCII letters change.
std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

std::string LTrim(std::string_view s)
{
    const auto from = s.find_first_not_of(kTrimChars);
    return from == std::string_view::npos ? std::string() : std::string(s.substr(from));
}

std::string RTrim(std::string_view s)
{
    const auto last = s.find_last_not_of(kTrimChars);
    return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

std::string AllTrim(std::string_view s) { return LTrim(RTrim(s)); }

// A from below 1 counts as 1. With set " " and s "  ab", the result is 3.
int FirstNotIn(std::string_view set, std::string_view s, int from)
{
    if (from < 1)
        from = 1;
    for (std::size_t i = static_cast<std::size_t>(from) - 1; i < s.size(); ++i)
        if (set.find(s[i]) == std::string_view::npos)
            return static_cast<int>(i) + 1;
    return 0;
}

// A from outside 1..size starts the scan at the last character, which also covers an empty text,
// giving 0.
int LastNotIn(std::string_view set, std::string_view s, int from)
{
    if (from < 1 || static_cast<std::size_t>(from) > s.size())
        from = static_cast<int>(s.size());
    for (int i = from; i >= 1; --i)
        if (set.find(s[static_cast<std::size_t>(i) - 1]) == std::string_view::npos)
            return i;
    return 0;
}

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// One lower-case ASCII letter anywhere keeps the text as stored.
std::string ProperIfCapitals(std::string_view s)
{
    for (const char c : s)
        if (c >= 'a' && c <= 'z')
            return std::string(s);
    return Proper(s);
}

std::string Proper(std::string_view s)
{
    std::string out(s);
    bool wordStart = true;
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // Digits and bytes 0 and above 127 are not separators. So "3RD" gives "3rd", since '3'
        // starts the word and the letters after it are lowered. "hello WORLD" gives "Hello World".
        const bool separator = (b >= 1 && b <= 47) || (b >= 58 && b <= 64) || (b >= 91 && b <= 96)
                               || (b >= 123 && b <= 127);
        if (separator) {
            // A letter after an apostrophe continues its word ("o'neil").
            wordStart = b != '\'';
        } else if (wordStart) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
            wordStart = false;
        } else {
            c = LowerChar(c);
        }
    }
    return out;
}
