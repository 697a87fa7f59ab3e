/*
 * Checks the word parser, which gives one word per GetNextWord call and an empty word at the end
 * of its source. The Words helper sets the text and collects words up to that empty word, so every
 * case relies on SetText restarting the parser. The cases cover the default character classes and
 * lowercasing, length limits, the common-word list, character sets built from range texts, the
 * preset configurations, HTML detection, and reading a file of over a megabyte.
 */
#include "operations/core/word_parser.h"
#include "operations/core/word_parser_configs.h"

#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"

#include <gtest/gtest.h>

#include <vector>

using test_support::TempFolder;

namespace {

// This works because no real word is empty. A text whose characters are all filtered out gives an
// empty list, as the punctuation-only case shows.
std::vector<std::string> Words(TFParse& parser, const std::string& text)
{
    parser.SetText(text);
    std::vector<std::string> words;
    for (std::string w = parser.GetNextWord(); !w.empty(); w = parser.GetNextWord())
        words.push_back(w);
    return words;
}

using W = std::vector<std::string>;

// With the default classes, words are lowercased and ',' is dropped, joining its neighbours.
// Blanks, '-', '*' and '!' separate words. A '.' stays inside or at the front of a word but is
// dropped at its end, so "*.txt" gives ".txt" and "x./y" gives "x" and "/y".
TEST(WordParser, DefaultClasses)
{
    const struct {
        const char* text;
        W want;
    } cases[] = {
        {"", {}},
        {" ,-*  !", {}},
        {"Read these, old-style *.txt", {"read", "these", "old", "style", ".txt"}},
        {"a.b", {"a.b"}},
        {"a.", {"a"}},
        {"a,b c", {"ab", "c"}},
        {"x./y", {"x", "/y"}},
        {"THE end", {"the", "end"}},
    };
    for (const auto& c : cases) {
        TFParse parser;
        EXPECT_EQ(Words(parser, c.text), c.want) << c.text;
    }
}

TEST(WordParser, LengthLimitsAndCommonWords)
{
    TFParse parser;
    parser.MAX_WORD_LENGTH = 255;
    // The 300-character run is cut to the maximum, and its remainder is not given as a second
    // word, so the next word is "z".
    const auto words = Words(parser, std::string(300, 'q') + " z");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], std::string(255, 'q'));

    parser.MAX_WORD_LENGTH = 20;
    EXPECT_EQ(Words(parser, std::string(30, 'k')), W{std::string(20, 'k')});

    // Words shorter than the minimum are skipped, not joined with their neighbours.
    parser.MIN_WORD_LENGTH = 3;
    EXPECT_EQ(Words(parser, "a bb ccc dddd"), (W{"ccc", "dddd"}));

    parser.MIN_WORD_LENGTH = 1;
    parser.SetCommonWords({"The", "AND"});
    // The list has no effect until CmnWrdsActive is set. Matching then ignores case, so "And" is
    // dropped against "AND".
    EXPECT_EQ(Words(parser, "the cat and dog"), (W{"the", "cat", "and", "dog"}));
    parser.CmnWrdsActive = true;
    EXPECT_EQ(Words(parser, "the cat And dog"), (W{"cat", "dog"}));
}

TEST(WordParser, ExhaustedSourceKeepsGivingTheEmptyWord)
{
    TFParse parser;
    parser.SetText("one");
    EXPECT_EQ(parser.GetNextWord(), "one");
    // Once exhausted, the parser keeps giving the empty word until SetText hands it new text.
    EXPECT_EQ(parser.GetNextWord(), "");
    EXPECT_EQ(parser.GetNextWord(), "");
    parser.SetText("two");
    EXPECT_EQ(parser.GetNextWord(), "two");
    TFParse fresh;
    // A parser that was never given any text also gives the empty word.
    EXPECT_EQ(fresh.GetNextWord(), "");
}

TEST(WordParser, CharacterSetTexts)
{
    auto has = [](const TFParse::CharSet& set, unsigned char c) { return set.test(c); };
    // A spec is a run of single characters and "x-y" ranges, so "?-~" adds '?' through '~', and a
    // final '-' with nothing after it is taken as itself.
    const auto jobs = TFParse::CharSetFromSpec("0-9A-Za-z*?-~-");
    for (unsigned c = '?'; c <= '~'; ++c)
        EXPECT_TRUE(has(jobs, static_cast<unsigned char>(c))) << c;
    for (unsigned char c : {'*', '-', '0', '9'})
        EXPECT_TRUE(has(jobs, c)) << c;
    for (unsigned char c : {' ', '.', '/', ',', '>', '\x7f'})
        EXPECT_FALSE(has(jobs, c)) << int(c);

    // A range whose end is below its start adds nothing.
    const auto backwards = TFParse::CharSetFromSpec("z-a");
    EXPECT_EQ(backwards.count(), 0u);
    const auto trailing = TFParse::CharSetFromSpec("a-");
    EXPECT_TRUE(has(trailing, 'a') && has(trailing, '-'));
    EXPECT_EQ(trailing.count(), 2u);

    // The console's classes: '&' through '?', '@', the brackets, '\', '^', '_', '-' and alphanumerics.
    const auto console = TFParse::CharSetFromSpec("0-9A-Za-z----*-?-:-\\-&-<->-_-");
    for (unsigned c = '&'; c <= '_'; ++c)
        EXPECT_TRUE(has(console, static_cast<unsigned char>(c))) << c;
    for (unsigned char c : {' ', '!', '"', '#', '$', '%', '`', '{', '|', '}', '~'})
        EXPECT_FALSE(has(console, c)) << c;
}

// Each configuration replaces the default classes. Listing still lowercases, while the console and
// comment-address configurations keep letter case, and the console keeps the UTF-8 bytes of
// accented names inside words.
TEST(WordParser, FormConfigurations)
{
    const struct {
        void (*configure)(TFParse&);
        const char* text;
        W want;
    } cases[] = {
        // Filters and extraction masks: ',' and ';' joined, '.' kept before a pattern.
        {ConfigureForListing, "*.txt;*.doc *.*", {"*.txt*.doc", "*.*"}},
        {ConfigureForListing, "*.TXT, *.Doc", {"*.txt", "*.doc"}},
        {ConfigureForListing, "docs\\*.txt c:\\x", {"docs\\*.txt", "c", "\\x"}},
        {ConfigureForListing, "a-b", {"a", "b"}},
        // Job masks: '-' and everything from '?' to '~' are word characters.
        {ConfigureForJobs, "old-style_{1}.txt ~tmp", {"old-style_{1}.txt", "~tmp"}},
        {ConfigureForJobs, "a.b. c", {"a.b", "c"}},
        // Console lines: '>' and '<' belong to words, blanks separate them.
        {ConfigureForConsole, "ZIP c:\\data\\x.zip *.TXT", {"ZIP", "c:\\data\\x.zip", "*.TXT"}},
        {ConfigureForConsole, "zip Café.zip Übersicht.TXT", {"zip", "Café.zip", "Übersicht.TXT"}},
        {ConfigureForConsole, "cd.. a>b @x [y]", {"cd..", "a>b", "@x", "[y]"}},
        {ConfigureForConsole, "my file", {"my", "file"}},
        // The comment dialog's address keeps its letter case.
        {ConfigureForCommentAddress, "Visit http://Example.COM/Path_1 today",
         {"Visit", "http://Example.COM/Path_1", "today"}},
    };
    for (const auto& c : cases) {
        TFParse parser;
        c.configure(parser);
        EXPECT_EQ(Words(parser, c.text), c.want) << c.text;
    }
}

TEST(WordParser, HtmlTextsLoseTagsAndDecodeEntities)
{
    TFParse parser;
    std::vector<std::string> tags;
    parser.OnHTMLTag = [&](const std::string& tag) { tags.push_back(tag); };
    // With AutoDetect on, the first text is found to be HTML. Its tags go to OnHTMLTag and never
    // into the words. "&amp;" becomes '&', which separates A from B. "&#65;" becomes 'A' and is
    // lowercased. An unknown entity is dropped and splits its word.
    parser.AutoDetect = true;
    EXPECT_EQ(Words(parser, "<html><b>bold</b>text A&amp;B &#65; x&unknown;y & z"),
              (W{"bold", "text", "a", "b", "a", "x", "y", "z"}));
    EXPECT_EQ(parser.DocumentType, EDocType::dtHTML);
    EXPECT_EQ(tags, (W{"<html>", "<b>", "</b>"}));

    // Detection runs again for each new text. Here the tag sits mid-text and the text is taken as
    // plain, so "<b>" is not a tag and its letter forms the word "b".
    EXPECT_EQ(Words(parser, "plain <b> text"), (W{"plain", "b", "text"}));
    EXPECT_EQ(parser.DocumentType, EDocType::dtAscii);
}

TEST(WordParser, ReadsFilesLargerThanItsBuffer)
{
    TempFolder tmp;
    std::string text;
    // About 1.2 MB of words is built, with every seventh word ending in ".x". The text ends with
    // "tail" and no blank, so the last word ends exactly at the end of the file.
    for (int i = 0; text.size() < 1'200'000; ++i)
        text += "w" + std::to_string(i) + (i % 7 ? " " : ".x ");
    const std::string file = tmp.Write("words.txt", text + "tail");

    TFParse parser;
    parser.MAX_WORD_LENGTH = 255;
    parser.SetFileToParse(file);
    std::vector<std::string> fromFile;
    for (std::string w = parser.GetNextWord(); !w.empty(); w = parser.GetNextWord())
        fromFile.push_back(w);
    // The words read from the file must equal the words of the same text read from memory,
    // including the last word at the end of the file.
    EXPECT_EQ(fromFile, Words(parser, text + "tail"));
    EXPECT_EQ(fromFile.back(), "tail");

    try {
        // A missing file throws runtime_error with the path in its message, rather than giving no
        // words.
        parser.SetFileToParse(tmp / "missing.txt");
        FAIL() << "no error for a missing file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "File " + (tmp / "missing.txt") + " could not be found");
    }
}

}  // namespace
