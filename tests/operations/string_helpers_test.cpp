/*
 * Tests the string, list, folder and date helpers. Positions from At, RAt, FirstNotIn, LastNotIn
 * and the occurrence list are 1-based, with 0 for not found, and SubStr's start is 1-based as
 * well. Dates are read and written month first with a two-digit year whatever the locale, and CtoD
 * gives today for text that is not a date.
 */
#include "operations/core/integer_list.h"
#include "operations/core/xb_compat.h"
#include "operations/core/xb_string.h"

#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"

#include <gtest/gtest.h>

#include <QLocale>

using test_support::TempFolder;

namespace {

// at and rat are the expected 1-based first and last positions, 0 when there is no match.
struct SearchCase {
    const char* sub;
    const char* s;
    int at;
    int rat;
};

TEST(StringHelpers, AtAndRAtFindFirstAndLastOccurrence)
{
    // An empty sub or an empty s gives 0, and RAt may land inside an overlapping run: aa in aaaa
    // is last found at 3.
    const SearchCase cases[] = {
        {"", "abc", 0, 0},     {"b", "", 0, 0},         {"b", "abcb", 2, 4},
        {"\\", "C:\\Windows\\System", 3, 11},           {"\\", "C:\\", 3, 3},
        {"\\", "abc", 0, 0},   {"abcd", "abc", 0, 0},   {"abc", "abc", 1, 1},
        {"aa", "aaaa", 1, 3},  {"c", "abc", 3, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(At(c.sub, c.s), c.at) << c.sub << " in " << c.s;
        EXPECT_EQ(RAt(c.sub, c.s), c.rat) << c.sub << " in " << c.s;
    }
}

// Start is 1-based and clamped up to 1, count -1 means to the end, and count is cut at the end:
// (5, 10) on abcdef gives ef.
TEST(StringHelpers, SubStrClampsStartAndCount)
{
    const struct {
        int start, count;
        const char* want;
    } cases[] = {{3, -1, "cdef"}, {0, 2, "ab"}, {-5, 2, "ab"}, {7, 1, ""}, {2, 0, ""}, {5, 10, "ef"}, {6, 1, "f"}};
    for (const auto& c : cases)
        EXPECT_EQ(SubStr("abcdef", c.start, c.count), c.want) << c.start << "," << c.count;
}

TEST(StringHelpers, OccurrencesDoNotOverlap)
{
    TIntegerList list;
    list.Add(99);
    // After the match at 1 the search resumes at 3, so aa in aaaa gives positions 1 and 3. The
    // list is cleared first, which drops the 99.
    EXPECT_EQ(StrOccurrences("aa", "aaaa", list), 2);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0), 1);
    EXPECT_EQ(list.Items(1), 3);
    EXPECT_EQ(StrOccurrences("", "aaaa", list), 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringHelpers, IntegerListAddReturnsCountAndInsertPlacesBefore)
{
    TIntegerList list;
    EXPECT_EQ(list.Add(7), 1);
    EXPECT_EQ(list.Add(9), 2);
    // Insert puts the value before the 0-based index, and index Count appends: 7, 9 becomes 7, 8,
    // 9 and then 7, 8, 9, 10.
    list.Insert(1, 8);
    list.Insert(3, 10);
    ASSERT_EQ(list.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.Items(i), 7 + i);
    EXPECT_THROW(list.Items(4), std::out_of_range);
}

TEST(StringHelpers, StrTranReplacesEveryOccurrence)
{
    const struct {
        const char *s, *search, *replace, *want;
    } cases[] = {
        {"a/b//c", "/", "\\", "a\\b\\\\c"}, {"a/b//c", "//", "/", "a/b/c"}, {"abc", "", "x", "abc"},
        {"abc", "b", "b", "abc"},           {"", "a", "b", ""},              {"banana", "a", "", "bnn"},
        {"abc", "z", "y", "abc"},           {"aaa", "aa", "b", "ba"},        {"xx", "x", "yyy", "yyyyyy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrTran(c.s, c.search, c.replace), c.want) << c.s << " " << c.search;
    // The extra arguments are the 1-based occurrence to start at and how many to replace, -1
    // meaning all of them. A start past the last dot or a count of 0 changes nothing.
    EXPECT_EQ(StrTran("a.a.a.a", ".", "-", 1, 2), "a-a-a.a");
    EXPECT_EQ(StrTran("a.a.a", ".", "-", 2, -1), "a.a-a");
    EXPECT_EQ(StrTran("a.a", ".", "-", 5, -1), "a.a");
    EXPECT_EQ(StrTran("a.a", ".", "-", 1, 0), "a.a");
}

TEST(StringHelpers, TrimAndNotInSearches)
{
    EXPECT_EQ(AllTrim(" \t\r\n \n"), "");
    EXPECT_EQ(AllTrim(" \tx y\r\n"), "x y");
    EXPECT_EQ(AllTrim(""), "");
    EXPECT_EQ(LTrim("  a "), "a ");
    EXPECT_EQ(RTrim("  a "), "  a");
    // A non-zero third argument is the 1-based position where the scan starts, forward or
    // backward, and 0 scans the whole string.
    EXPECT_EQ(FirstNotIn(" ", "  ab", 0), 3);
    EXPECT_EQ(FirstNotIn(" ", "  ab", 4), 4);
    EXPECT_EQ(FirstNotIn(" ", "   ", 1), 0);
    EXPECT_EQ(LastNotIn(" ", "ab  ", 0), 2);
    EXPECT_EQ(LastNotIn(" ", "ab  ", 1), 1);
    EXPECT_EQ(LastNotIn(" ", "   ", 0), 0);
}

TEST(StringHelpers, CaseRoutines)
{
    const struct {
        const char *in, *want;
    } proper[] = {
        {"hello WORLD", "Hello World"}, {"READ_ME.TXT", "Read_Me.Txt"}, {"o'neil", "O'neil"},
        {"O'NEIL", "O'neil"},           {"2nd file", "2nd File"},      {"a\xE9Z b", "A\xE9z B"},
        {"", ""},                       {"[x]{y}", "[X]{Y}"},
    };
    // Only a letter after a non-letter is capitalised: digits and apostrophes do not start a word,
    // but brackets and braces do. Bytes above 127 are left as they are.
    for (const auto& c : proper)
        EXPECT_EQ(Proper(c.in), c.want) << c.in;
    EXPECT_EQ(Upper("abz\xE9-Q"), "ABZ\xE9-Q");
    EXPECT_EQ(LowerChar('Q'), 'q');
    EXPECT_EQ(LowerChar('\xC9'), '\xC9');
    EXPECT_EQ(Min(-3, 2), -3);
}

TEST(StringHelpers, CharacterTests)
{
    // Asc gives the first byte as unsigned, so 0xFF is 255, and 0 for an empty string.
    EXPECT_EQ(Asc(""), 0);
    EXPECT_EQ(Asc("\xFF" "a"), 255);
    EXPECT_TRUE(IsUpper(""));
    EXPECT_TRUE(IsUpper("ABC"));
    EXPECT_FALSE(IsUpper("ABc"));
    // IsUpper is true for an empty string and false once any character, a space included, is not
    // an uppercase letter.
    EXPECT_FALSE(IsUpper("A B"));
    TCharSet digits;
    for (char c = '0'; c <= '9'; ++c)
        digits.set(static_cast<unsigned char>(c));
    EXPECT_TRUE(AllCharsIn("", digits));
    EXPECT_TRUE(AllCharsIn("0042", digits));
    EXPECT_FALSE(AllCharsIn("4x2", digits));
}

TEST(StringHelpers, DirExistsLeavesTheCurrentFolderAlone)
{
    TempFolder tmp;
    const auto before = std::filesystem::current_path();
    EXPECT_TRUE(DirExists(tmp.path()));
    EXPECT_FALSE(DirExists(tmp / "missing"));
    EXPECT_FALSE(DirExists(tmp.Write("file.txt")));
    EXPECT_FALSE(DirExists(""));
    EXPECT_EQ(std::filesystem::current_path(), before);
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    // ProgramFolder ends with a slash, so a file name can be appended directly.
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(DirExists(folder));
}

TEST(ShortDates, TwoDigitYearsUseAFixedPivot)
{
    const struct {
        const char* text;
        int y, m, d;
    } cases[] = {
        {"01/01/80", 1980, 1, 1}, {"01/01/20", 2020, 1, 1}, {"12/31/99", 1999, 12, 31},
        {"02/29/00", 2000, 2, 29}, {"07/04/79", 2079, 7, 4}, {"3/9/05", 2005, 3, 9},
        {"10/15/1975", 1975, 10, 15}, {" 06/30/24 ", 2024, 6, 30},
    };
    for (const auto& c : cases) {
        const auto date = StrToDate(c.text);
        ASSERT_TRUE(date.has_value()) << c.text;
        EXPECT_EQ(*date, QDate(c.y, c.m, c.d)) << c.text;
    }
}

TEST(ShortDates, InvalidTextsAreNoDate)
{
    // The rejected texts include impossible days and months, other separators, a letter O in the
    // year, and years of three or five digits.
    for (const char* text : {"", "   ", "13/01/20", "02/30/20", "00/10/20", "1-2-20", "a/b/c", "01/02/2O",
                             "01//20", "01/02/20/4", "01/02/123", "01/02/12345", "/01/02"})
        EXPECT_FALSE(StrToDate(text).has_value()) << text;
    // The fallback that keeps the routine's contract: no valid date gives today.
    EXPECT_EQ(CtoD(""), QDate::currentDate());
    EXPECT_EQ(CtoD("no date"), QDate::currentDate());
    EXPECT_EQ(CtoD("01/01/80"), QDate(1980, 1, 1));
    // A month and day without a year take the current year.
    EXPECT_EQ(*StrToDate("05/06"), QDate(QDate::currentDate().year(), 5, 6));
}

TEST(ShortDates, WrittenMonthFirstWithTwoDigitYearWhateverTheLocale)
{
    // The German locale would write the day first, but DateToStr still writes MM/DD/YY, and an
    // invalid date gives an empty text.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DateToStr(QDate(2024, 3, 9)), "03/09/24");
    EXPECT_EQ(DateToStr(QDate(1980, 12, 31)), "12/31/80");
    EXPECT_EQ(DateToStr(QDate()), "");
    QLocale::setDefault(QLocale::c());
    // The round trip covers both ends of the two-digit-year pivot and a leap day.
    for (const QDate d : {QDate(1980, 1, 1), QDate(2000, 2, 29), QDate(2079, 12, 31)})
        EXPECT_EQ(StrToDate(DateToStr(d)), d);
}

}  // namespace
