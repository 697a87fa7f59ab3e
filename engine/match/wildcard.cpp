#include "engine/match/wildcard.h"

namespace engine {

namespace {
char Capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }
}  // namespace

bool WildcardMatch(std::string_view text, std::string_view pattern, bool caseSensitive) {
  text = UpToNul(text);
  pattern = UpToNul(pattern);
  if (pattern.empty()) return true;
  auto same = [caseSensitive](char p, char t) { return caseSensitive ? p == t : Capital(p) == Capital(t); };
  size_t t = 0, p = 0;
  size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], text[t]))) {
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

}  // namespace engine
