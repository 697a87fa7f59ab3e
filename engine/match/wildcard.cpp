#include "engine/match/wildcard.h"

namespace engine {

namespace {
char Capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }
thread_local uint64_t g_steps = 0;

// The bytes of the character at text[t] that "?" stands for: a whole UTF-8 sequence (names
// are kept as UTF-8), or one byte where the bytes form none.
size_t CharacterLength(std::string_view text, size_t t) {
  const auto lead = static_cast<unsigned char>(text[t]);
  size_t n = 1;
  if (lead >= 0xC2 && lead <= 0xDF) n = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
  if (n == 1 || t + n > text.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[t + k]) & 0xC0) != 0x80) return 1;
  return n;
}
}  // namespace

bool WildcardMatch(std::string_view text, std::string_view pattern, bool caseSensitive) {
  text = UpToNul(text);
  pattern = UpToNul(pattern);
  if (pattern.empty()) return true;
  auto same = [caseSensitive](char p, char t) { return caseSensitive ? p == t : Capital(p) == Capital(t); };
  size_t t = 0, p = 0;
  size_t starP = std::string_view::npos, starT = 0;
  uint64_t steps = 0;
  struct Count {
    uint64_t& steps;
    ~Count() { g_steps += steps; }
  } count{steps};
  while (t < text.size()) {
    ++steps;
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      t += CharacterLength(text, t);
    } else if (p < pattern.size() && same(pattern[p], text[t])) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      // Let the last star take one more character and retry from there.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

uint64_t WildcardSteps() { return g_steps; }

}  // namespace engine
