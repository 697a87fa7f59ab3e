#include <gtest/gtest.h>

#include <memory>

#include "tests/builders/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/match/brk_apart.h"
#include "engine/match/match.h"
#include "engine/match/wildcard.h"

namespace engine_tests::match {

namespace fs = std::filesystem;
using engine::TBrkApart;
using engine::TMatch;

namespace {

struct BreakCase {
  std::string base, sep;
  bool allowEmpty;
  std::vector<std::string> pieces;
};

TEST(BrkApart, BreakApartTable) {
  const BreakCase cases[] = {
      {"a;;b", ";", false, {"a", "b"}},
      {"a;;b", ";", true, {"a", "", "b"}},
      {";x;", ";", false, {"x"}},
      {";x;", ";", true, {"", "x", ""}},
      {"a;b;", ";", false, {"a", "b"}},
      {"one.txt;two.txt", ";", false, {"one.txt", "two.txt"}},
      {"a--b--c", "--", false, {"a", "b", "c"}},
      {"a;b", "", false, {"a;b"}},  // an empty separator never splits
      {"", ";", false, {}},
      {"", ";", true, {""}},
  };
  for (const auto& c : cases) {
    TBrkApart b;
    b.BaseString = c.base;
    b.BreakString = c.sep;
    b.AllowEmptyString = c.allowEmpty;
    b.BreakApart();
    EXPECT_EQ(b.StringList, c.pieces) << "'" << c.base << "' at '" << c.sep << "' allowEmpty " << c.allowEmpty;
  }
}

TEST(BrkApart, JoinPartsKeepsFirstAndSkipsLaterEmptyPieces) {
  struct Case {
    std::vector<std::string> list;
    bool allowEmpty;
    std::string joined;
  };
  const Case cases[] = {
      {{}, false, ""},
      {{"a", "", "b"}, false, "a;b"},
      {{"a", "", "b"}, true, "a;;b"},
      {{"", "x"}, false, ";x"},  // the first string is taken even when empty
      {{"only"}, false, "only"},
  };
  for (const auto& c : cases) {
    TBrkApart b;
    b.BreakString = ";";
    b.BaseString = "stale";
    b.AllowEmptyString = c.allowEmpty;
    b.StringList = c.list;
    b.JoinParts();
    EXPECT_EQ(b.BaseString, c.joined);
  }
}

TEST(Match, PatternOccursInText) {
  struct Case {
    std::string pattern, text;
    bool caseSensitive, match;
  };
  const Case cases[] = {
      {"ABC", "xxabcxx", false, true},
      {"ABC", "xxabcxx", true, false},
      {"abc", "XXABCXX", false, true},
      {"abc", "ABC", false, true},
      {"A?C", "ABC", false, true},
      {"A?C", "AXC", false, true},
      {"A?C", "AC", false, false},
      {"", "anything", false, true},
      {"", "", false, true},
      {"a*c", "xxabbbbcxx", false, true},
      {"a*c", "xxcba", false, false},
      {"?", "", false, false},
      {"*", "", false, true},
      {std::string("a\0b", 3), "xxa", false, true},  // the pattern ends at a NUL
  };
  for (const auto& c : cases) {
    TMatch m;
    m.CaseSensitive = c.caseSensitive;
    m.SetPattern(c.pattern);
    m.SetSource(c.text);
    EXPECT_EQ(m.IsMatch(), c.match) << "pattern '" << c.pattern << "' text '" << c.text << "'";
  }
}

// A file list keeps only its names: empty items between and after the separators go.
TEST(Match, FileListDropsEmptyItems) {
  TMatch m;
  m.SourceIsFile = true;
  m.SetSource("one.txt;;two.txt;");
  EXPECT_EQ(m.GetSource(), "one.txt;two.txt");
  m.SetSource(";;");
  EXPECT_EQ(m.GetSource(), "");
}

// Thirty stars against a long text that cannot match: naive recursion would try on the order
// of C(200, 30) splits; the matcher must answer at once.
TEST(Match, ManyStarsDoNotExplode) {
  std::string pattern;
  for (int i = 0; i < 30; ++i) pattern += "a*";
  pattern += "b";
  std::string text(200, 'a');
  EXPECT_FALSE(engine::WildcardMatch(text, pattern, true));
  EXPECT_TRUE(engine::WildcardMatch(text + "b", pattern, true));
  TMatch m;
  m.SetPattern(pattern);
  m.SetSource(text);
  EXPECT_FALSE(m.IsMatch());
}

// The search is bounded by text length x pattern length however many stars the pattern has:
// its steps are counted (no clock) for texts up to 400 characters.
TEST(Match, WildcardStepsGrowWithTextTimesPatternLength) {
  struct Case {
    size_t length;
    int stars;
    const char* piece;  // what follows each star
    const char* tail;
  } cases[] = {
      {100, 10, "a", "b"}, {400, 10, "a", "b"}, {400, 60, "a", "b"}, {400, 200, "a", "b"},
      {400, 60, "?", "b"}, {400, 60, "aa", "ab"}, {400, 100, "", "b"},
  };
  for (const Case& c : cases) {
    std::string pattern;
    for (int i = 0; i < c.stars; ++i) pattern += std::string("*") + c.piece;
    pattern += c.tail;
    for (const std::string& text : {std::string(c.length, 'a'), std::string(c.length - 1, 'a') + "b"}) {
      const uint64_t before = engine::WildcardSteps();
      engine::WildcardMatch(text, pattern, false);
      const uint64_t steps = engine::WildcardSteps() - before;
      EXPECT_GT(steps, 0u);
      EXPECT_LE(steps, 2 * (text.size() + 1) * (pattern.size() + 1)) << text.size() << " against " << pattern;
    }
  }
}

TEST(Match, WildcardTable) {
  struct Case {
    std::string text, pattern;
    bool match;
  };
  const Case cases[] = {
      {"", "", true},          {"abc", "abc", true},     {"abc", "ab", false},   {"ab", "abc", false},
      {"abc", "a*", true},     {"abc", "*c", true},      {"abc", "*b", false},   {"abc", "a*b*c", true},
      {"abc", "a**c", true},   {"aXbXc", "a*b?c", true}, {"ab", "a?", true},     {"a", "a?", false},
      {"*x", "?x", true},      {"mississippi", "m*iss*ppi", true},                {"mississippi", "m*iss*x", false},
      {"a*b", "a\\*b", false},  // no escapes: a backslash is a plain character
      // "?" is one character of a UTF-8 name, and one byte of bytes that are no UTF-8.
      {"\xC3\xA9.txt", "?.txt", true}, {"\xE2\x82\xAC" "1", "?1", true}, {"\xC3\xA9", "??", false},
      {"\x82\x82", "??", true},       {"\xC3", "?", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine::WildcardMatch(c.text, c.pattern, true), c.match) << c.text << " vs " << c.pattern;
}

// The matcher's first form: recursion at every star. Exponential, but exact; used as the oracle.
bool RecursiveMatch(const char* t, const char* p) {
  if (!*p) return true;
  for (;;) {
    if (!*t && !*p) return true;
    if (!*p) return false;
    char c = *p++;
    if (c == '*') {
      if (!*p) return true;
      for (const char* k = t;; ++k) {
        if (RecursiveMatch(k, p)) return true;
        if (!*k) return false;
      }
    }
    if ((c == '?' && *t) || c == *t) {
      ++t;
      continue;
    }
    return false;
  }
}

TEST(Match, SameAnswersAsTheRecursiveMatcher) {
  // Every short text over {a, b} against patterns over {a, b, *, ?}, both exhaustively enumerated.
  auto all = [](const std::string& alphabet, size_t maxLen) {
    std::vector<std::string> out{""};
    for (size_t i = 0; i < out.size(); ++i)
      if (out[i].size() < maxLen)
        for (char c : alphabet) out.push_back(out[i] + c);
    return out;
  };
  const auto texts = all("ab", 6);
  const auto patterns = all("ab*?", 5);
  int mismatches = 0;
  for (const auto& p : patterns)
    for (const auto& t : texts)
      if (engine::WildcardMatch(t, p, true) != RecursiveMatch(t.c_str(), p.c_str()) && ++mismatches < 10)
        ADD_FAILURE() << "text '" << t << "' pattern '" << p << "'";
  EXPECT_EQ(mismatches, 0);
}

class MatchFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<test_support::TempFolder>("match_test");
    dir_ = folder_->path();
  }
  void TearDown() override { folder_.reset(); }
  std::unique_ptr<test_support::TempFolder> folder_;
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path dir_;
};

TEST_F(MatchFiles, MatchInAnyLineOfAnyFile) {
  std::string one = Write("one.txt", "first line\nsecond line\nthe needle is here\n");
  std::string two = Write("two.txt", "nothing\r\nto see\r\n");
  TMatch m;
  m.SourceIsFile = true;
  m.SetPattern("NEEDLE");
  m.SetSource(one + ";" + two);
  EXPECT_TRUE(m.IsMatch());
  m.SetSource(two);
  EXPECT_FALSE(m.IsMatch());
  m.SetPattern("to see");  // CR LF line ends are not part of the line
  EXPECT_TRUE(m.IsMatch());
  m.SetPattern("nothing*see");  // a pattern never spans lines
  EXPECT_FALSE(m.IsMatch());
  m.SetSource("");
  EXPECT_FALSE(m.IsMatch());
}

TEST_F(MatchFiles, MatchPastTheFirst255CharactersOfALine) {
  std::string line(400, '.');
  line += "tail-marker";
  std::string path = Write("long.txt", "short\n" + line);  // last line without a line end
  TMatch m;
  m.SourceIsFile = true;
  m.SetPattern("tail-marker");
  m.SetSource(path);
  EXPECT_TRUE(m.IsMatch());
}

TEST_F(MatchFiles, MissingFileThrowsEvenAfterAMatch) {
  std::string one = Write("one.txt", "hit\n");
  TMatch m;
  m.SourceIsFile = true;
  m.SetPattern("hit");
  m.SetSource(one + ";" + (dir_ / "missing.txt").string());
  EXPECT_THROW(m.IsMatch(), std::ios_base::failure);
  m.SetSource(dir_.string());  // a folder is no text file
  EXPECT_THROW(m.IsMatch(), std::ios_base::failure);
}

}  // namespace

}  // namespace engine_tests::match
