#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include "engine/core/date_time.h"
#include "engine/core/dos_time.h"
#include "engine/core/safe_path.h"
#include "engine/core/shared_routines.h"

namespace engine_tests::core_routines {

using namespace engine;

TEST(MatchFileSpec, Table) {
  struct Case {
    const char* a;
    const char* b;
    bool match;
  } cases[] = {
      {"README", "*.*", true},          {"README", "README.", true},   {"README.TXT", "README.", false},
      {"a.txt", "*.TXT", true},         {"ABC", "A?C", true},          {"AC", "A?C", false},
      {"?X", "*", false},                {"README.TXT", "", false},     {"", "", false},
      {"", "*", true},                  {"dir/sub/file.c", "*.c", true}, {"dir\\file.c", "F*.C", true},
      {"dir/", "*.*", false},           {"abc.tar.gz", "*.gz", true},  {"abc.tar.gz", "*.tar", false},
      {"x", "x*", true},                {"photo.jpeg", "*.jp?g", true}, {"a", "b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchFileSpec(c.a, c.b), c.match) << c.a << " vs " << c.b;
    EXPECT_EQ(MatchFileSpec(c.b, c.a), c.match) << c.b << " vs " << c.a << " (swapped)";
  }
}

// "*.*" and "*" take plain names at once; names ending in "." or holding wildcards of their
// own keep the general matcher's answers.
TEST(MatchFileSpec, UsualMasks) {
  struct Case {
    const char* name;
    bool all;   // against "*.*"
    bool star;  // against "*"
  } cases[] = {
      {"/out/README", true, true},  {"/out/a.txt", true, true}, {"/out/d/.hidden", true, true},
      {"/out/a.b.c", true, true},   {"plain", true, true},      {"/out/back\\slash.c", true, true},
      {"/out/end.", false, true},   {"/out/.", false, true},    {"/out/..", false, true},
      {"/out/?x", false, false},    {"/out/x?", true, true},    {"/out/a*b", true, true},
      {"/out/*", true, true},       {"/out/dir/", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchFileSpec(c.name, "*.*"), c.all) << c.name;
    EXPECT_EQ(MatchFileSpec(c.name, "*"), c.star) << c.name;
  }
}

TEST(MatchFileSpec, ManyStarsFinish) {
  // Exponential backtracking would never finish on this.
  std::string name(400, 'a');
  std::string spec;
  for (int i = 0; i < 60; ++i) spec += "*a";
  spec += "*b";
  EXPECT_FALSE(MatchFileSpec(name, spec));
  EXPECT_TRUE(MatchFileSpec(name + "b", spec));
}

// The walk's cost is bounded by name length x mask length whatever the number of stars: its
// steps are counted (no clock), over names up to 400 characters and masks of many stars, with
// and without a match, and both ways round.
TEST(MatchFileSpec, StepsGrowWithNameTimesMaskLength) {
  struct Case {
    size_t length;
    int stars;
    const char* star;  // what each star is followed by
    const char* tail;  // the end of the mask
  } cases[] = {
      {100, 10, "a", "*b"}, {400, 10, "a", "*b"}, {400, 60, "a", "*b"},  {400, 150, "a", "*b"},
      {400, 60, "?", "*b"}, {400, 60, "a.", "*"}, {400, 100, "", "b"},   {200, 60, "a", "*.b"},
  };
  for (const Case& c : cases) {
    std::string mask;
    for (int i = 0; i < c.stars; ++i) mask += std::string("*") + c.star;
    mask += c.tail;
    for (const std::string& name : {std::string(c.length, 'a'), std::string(c.length - 1, 'a') + "b"}) {
      const uint64_t bound = 4 * (name.size() + 4) * (mask.size() + 4);
      for (bool swapped : {false, true}) {
        const uint64_t before = MatchFileSpecSteps();
        if (swapped)
          MatchFileSpec(mask, name);
        else
          MatchFileSpec(name, mask);
        const uint64_t steps = MatchFileSpecSteps() - before;
        EXPECT_GT(steps, 0u) << mask;
        EXPECT_LE(steps, bound) << name.size() << " characters against " << mask << (swapped ? " (swapped)" : "");
      }
    }
  }
}

namespace {
// The matching rule step by step, as plainly as it reads: name parts, the dot treatment, the
// start value and a walk that starts the whole rule again on the rests after a "*". Exponential
// on many stars, so only for short names.
bool RuleMatch(std::string a, std::string b) {
  for (std::string* s : {&a, &b}) {
    for (char& c : *s)
      if (c == '/') c = '\\';
  }
  const std::string na = a.substr(a.rfind('\\') == std::string::npos ? 0 : a.rfind('\\') + 1);
  const std::string nb0 = b.substr(b.rfind('\\') == std::string::npos ? 0 : b.rfind('\\') + 1);
  if ((!a.empty() && na.empty()) || (!b.empty() && nb0.empty())) return false;
  std::string x = na, y = nb0;
  if (!x.empty() && x.back() == '.') x.pop_back();
  else if (x.find('.') == std::string::npos && y.find(".*") != std::string::npos) x += ".*";
  if (!y.empty() && y.back() == '.') y.pop_back();
  else if (y.find('.') == std::string::npos && x.find(".*") != std::string::npos) y += ".*";
  const bool start = !x.empty() && !y.empty() ? true
                     : x.empty() && y.empty() ? false
                     : x.empty()              ? y[0] == '*'
                                              : x[0] == '*';
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    if (x[i] == '?' || y[j] == '?') {
      ++i, ++j;
    } else if (x[i] == '*') {
      if (i + 1 == x.size()) return start;
      for (size_t k = j; k < y.size(); ++k)
        if (RuleMatch(x.substr(i + 1), y.substr(k))) return start;
      return false;
    } else if (y[j] == '*') {
      if (j + 1 == y.size()) return start;
      for (size_t k = i; k < x.size(); ++k)
        if (RuleMatch(x.substr(k), y.substr(j + 1))) return start;
      return false;
    } else if (upper(x[i]) != upper(y[j])) {
      return false;
    } else {
      ++i, ++j;
    }
  }
  for (; j < y.size(); ++j)
    if (y[j] != '*') return false;
  for (; i < x.size(); ++i)
    if (x[i] != '*') return false;
  return start;
}
}  // namespace

// Random short names and masks over the characters that matter (stars, marks, dots, case,
// separators), both ways round, against the rule itself.
TEST(MatchFileSpec, AgreesWithTheRuleOnRandomNames) {
  std::mt19937 gen(27);
  const char alphabet[] = "ab.*?A\\/";
  auto word = [&](size_t letters) {
    std::string s(gen() % 9, ' ');
    for (char& c : s) c = alphabet[gen() % letters];
    return s;
  };
  for (int n = 0; n < 200000; ++n) {
    const size_t letters = n % 3 == 0 ? 8 : 6;  // with separators now and then
    const std::string a = word(letters), b = n % 5 == 0 ? std::string("*.*") : word(letters);
    ASSERT_EQ(MatchFileSpec(a, b), RuleMatch(a, b)) << "'" << a << "' vs '" << b << "'";
  }
}

// "*.*" is every extractor's default mask and is answered without the general walk; names of
// every shape get what the walk gives: trailing dots, dots only, folders, wildcards in the name.
TEST(MatchFileSpec, AllMaskAgainstNamesOfEveryShape) {
  struct Case {
    const char* name;
    bool match;
  } cases[] = {
      {"README", true},      {"a.txt", true},       {"a.", false},        {"ab.", false},
      {"a.b.", true},        {"a..", false},        {".", false},         {"..", false},
      {"...", true},         {".a", true},          {".a.", true},        {"a.b.c", true},
      {"dir.x/abc", true},   {"dir.x/abc.", false}, {"d.e/", false},      {"d.e\\", false},
      {"x?y", true},         {"x*.", true},         {"*", true},          {"?", true},
      {"", true},            {"dir/.", false},      {"dir/..", false},    {"dir\\b.c.", true},
      {"/out/d0/f1.txt", true}, {"a b.", false},    {"A.B", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchFileSpec(c.name, "*.*"), c.match) << c.name;
}

TEST(ConfineStoredName, TraversalTable) {
  struct Case {
    const char* stored;
    const char* confined;
  } cases[] = {
      {"../x", "x"},           {"..\\..\\x", "x"},    {"/etc/x", "etc/x"}, {"C:\\x", "x"},
      {"a/../../x", "a/x"},    {"./a//b", "a/b"},     {"..", ""},          {"/", ""},
      {"docs/", "docs/"},      {"d:/a\\b/c.txt", "a/b/c.txt"},
      // Names that need no change are taken as they are; one odd part sends them the long way.
      {"a/b.c/d", "a/b.c/d"},  {".a/..b/c..", ".a/..b/c.."}, {"a/./b", "a/b"},   {"a/b/.", "a/b"},
      {"a/b/..", "a/b"},       {"a//", "a/"},         {"1:x", "1:x"},      {"a\\", "a/"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfineStoredName(c.stored), c.confined) << c.stored;
}

// Every short name over the characters that matter, against the rule written out plainly.
TEST(ConfineStoredName, AgreesWithThePlainRuleOnEveryShortName) {
  const auto plain = [](std::string s) {
    if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) s.erase(0, 2);
    std::string out, part;
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i < s.size() && s[i] != '/' && s[i] != '\\') {
        part += s[i];
        continue;
      }
      if (!part.empty() && part != "." && part != "..") out += (out.empty() ? "" : "/") + part;
      part.clear();
    }
    if (!out.empty() && !s.empty() && (s.back() == '/' || s.back() == '\\')) out += '/';
    return out;
  };
  const std::string alphabet = "a./\\:";
  for (size_t length = 0; length <= 6; ++length) {
    size_t count = 1;
    for (size_t i = 0; i < length; ++i) count *= alphabet.size();
    for (size_t n = 0; n < count; ++n) {
      std::string name;
      for (size_t k = 0, v = n; k < length; ++k, v /= alphabet.size()) name += alphabet[v % alphabet.size()];
      ASSERT_EQ(ConfineStoredName(name), plain(name)) << name;
    }
  }
}

TEST(SharedRoutines, OctalSwapVolumesProgress) {
  EXPECT_EQ(OctalToInt("0000644 "), 420);
  EXPECT_EQ(OctalToInt(""), 0);
  EXPECT_EQ(OctalToInt("77777777777"), 8589934591LL);  // past 32 bits
  EXPECT_EQ(SwapWords(0x12345678u), 0x56781234u);

  std::string num = "0";
  EXPECT_EQ(NextVolumeName("/x/SET.ARJ", num), "/x/SET.A01");
  EXPECT_EQ(num, "1");
  num = "99";
  EXPECT_EQ(NextVolumeName("/x/SET.ARJ", num), "/x/SET.100");
  num = "999";
  EXPECT_EQ(NextVolumeName("/x/SET.ARJ", num), "");
  // The base name ends at the last dot of the file name, never inside the folder part.
  num = "0";
  EXPECT_EQ(NextVolumeName("/x/backup.2024.arj", num), "/x/backup.2024.A01");
  num = "0";
  EXPECT_EQ(NextVolumeName("/x.d/SET", num), "/x.d/SET.A01");

  uint8_t last = 0;
  std::string reported;
  for (int done = 1; done <= 100; ++done)
    if (ProgressStep(false, 10, last, 100, done)) reported += std::to_string(last) + " ";
  EXPECT_EQ(reported, "10 20 30 40 50 60 70 80 90 100 ");
  last = 0;
  int forced = 0;
  for (int done = 1; done <= 100; ++done) forced += ProgressStep(true, 10, last, 100, done);
  EXPECT_EQ(forced, 100);
  last = 0;
  // Sizes past 32 bits still give the right percent.
  EXPECT_TRUE(ProgressStep(false, 10, last, 10'000'000'000LL, 5'000'000'000LL));
  EXPECT_EQ(last, 50);
  EXPECT_FALSE(ProgressStep(false, 10, last, 0, 5));
}

TEST(DateTime, UnixAndDos) {
  SetTimeZoneBias(0);
  EXPECT_EQ(FormatDateTime(UnixToDateTime(86400)), "1970-01-02 00:00:00");
  SetTimeZoneBias(-60);
  EXPECT_EQ(FormatDateTime(UnixToDateTime(86400)), "1970-01-02 01:00:00");
  SetTimeZoneBias(0);
  // Negative times are before 1970, not mirrored after it; large ones do not wrap.
  EXPECT_EQ(FormatDateTime(UnixToDateTime(-86400)), "1969-12-31 00:00:00");
  EXPECT_EQ(FormatDateTime(UnixToDateTime(4102444800LL)), "2100-01-01 00:00:00");
  ClearTimeZoneBias();

  // 2024-05-17 13:45:30 as DOS date/time
  uint32_t dos = ((2024 - 1980) << 25) | (5 << 21) | (17 << 16) | (13 << 11) | (45 << 5) | 15;
  EXPECT_EQ(FormatDateTime(DosToDateTime(dos)), "2024-05-17 13:45:30");
  EXPECT_EQ(FormatDateTime(DosToDateTime(0)), "1980-01-01 00:00:00");  // month 0 does not convert
}

// DOS times to Unix time in several zones (whole-hour, half-hour, with and without daylight
// saving), with entries sharing an hour, zones changing between calls and impossible fields:
// each agrees with the zone's own conversion of the fields.
TEST(DateTime, DosToUnixInZones) {
  auto dos = [](int y, int mo, int d, int h, int mi, int s2) {
    return static_cast<uint32_t>((y - 1980) << 25 | mo << 21 | d << 16 | h << 11 | mi << 5 | s2);
  };
  auto expected = [](uint32_t v) {
    std::tm tm{};
    tm.tm_year = 80 + static_cast<int>(v >> 25);
    tm.tm_mon = static_cast<int>((v >> 21) & 15) - 1;
    tm.tm_mday = static_cast<int>((v >> 16) & 31);
    tm.tm_hour = static_cast<int>((v >> 11) & 31);
    tm.tm_min = static_cast<int>((v >> 5) & 63);
    tm.tm_sec = static_cast<int>(v & 31) * 2;
    const bool ok = tm.tm_mon >= 0 && tm.tm_mon < 12 && tm.tm_mday >= 1 && tm.tm_hour < 24 && tm.tm_min < 60 &&
                    tm.tm_sec < 60 && !(tm.tm_mon == 1 && tm.tm_mday > 29) && tm.tm_mday <= 31;
    if (!ok) tm = std::tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};  // the fallback, 1980-01-01
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
  };
  const uint32_t values[] = {
      dos(2024, 5, 17, 13, 45, 15), dos(2024, 5, 17, 13, 0, 0),   dos(2024, 5, 17, 13, 59, 29),
      dos(2024, 5, 17, 14, 0, 0),   dos(2024, 1, 17, 13, 45, 15), dos(1980, 1, 1, 0, 0, 0),
      dos(2107, 12, 31, 23, 59, 29), dos(2024, 5, 17, 13, 45, 15), dos(2024, 5, 17, 25, 10, 0),  // hour 25
      dos(2024, 5, 17, 13, 61, 0),  dos(2024, 5, 17, 13, 10, 30), dos(2024, 13, 1, 10, 0, 0),   // minute 61,
      dos(2024, 0, 1, 10, 0, 0),    dos(2024, 5, 0, 10, 0, 0),    dos(2024, 5, 17, 13, 20, 0),  // 60 s, month 13
  };
  for (const char* zone : {"UTC", "Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe", "Asia/Kolkata"}) {
    setenv("TZ", zone, 1);
    tzset();
    for (uint32_t v : values) EXPECT_EQ(DosDateTimeToUnix(v), expected(v)) << zone << " " << std::hex << v;
  }
  setenv("TZ", "UTC", 1);
  tzset();
}

}  // namespace engine_tests::core_routines
