#include "platform/ziplib/zip_specs.h"

#include <cctype>

#include "engine/core/safe_path.h"
#include "engine/match/wildcard.h"

namespace ziplib {

SpecSet SpecSet::From(const std::vector<std::string>& filesToProcess) {
  SpecSet set;
  for (const std::string& item : filesToProcess) {
    if (item.empty()) continue;
    if (item[0] == '>') {
      if (item.size() > 1) set.includes.push_back(ForwardSlashes(item.substr(1)));
    } else if (item[0] == '<') {
      if (item.size() > 1) set.excludes.push_back(ForwardSlashes(item.substr(1)));
    } else {
      set.names.push_back(ForwardSlashes(item));
    }
  }
  for (const std::string& n : set.names) set.nameMatchers_.push_back(Prepare(n));
  for (const std::string& p : set.includes) set.includeMatchers_.push_back(Prepare(p));
  for (const std::string& p : set.excludes) set.excludeMatchers_.push_back(Prepare(p));
  return set;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string_view FileNamePart(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ForwardSlashes(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool NameMatches(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  return engine::WildcardMatch(name, pattern, false);
}

namespace {
// A name as the specs see it: confined like an extracted path, without a trailing "/".
std::string CleanName(std::string_view name) {
  std::string clean = engine::ConfineStoredName(name);
  while (!clean.empty() && clean.back() == '/') clean.pop_back();
  return clean;
}
}  // namespace

SpecSet::Matcher SpecSet::Prepare(std::string_view spec) {
  Matcher m;
  if (spec.find('/') == std::string_view::npos) {
    m.pattern = spec;
    return m;
  }
  m.whole = true;
  m.pattern = engine::ConfineStoredName(spec);
  if (m.pattern.size() >= 3 && m.pattern.compare(m.pattern.size() - 3, 3, "*.*") == 0) {
    m.below = true;
    m.pattern.resize(m.pattern.size() - 3);
  }
  return m;
}

bool SpecSet::Matcher::Matches(std::string_view cleanName) const {
  if (!whole) return NameMatches(FileNamePart(cleanName), pattern);
  if (below)
    return cleanName.size() > pattern.size() && NameMatches(cleanName.substr(0, pattern.size()), pattern);
  return NameMatches(cleanName, pattern);
}

bool SpecSet::AnyMatches(const std::vector<Matcher>& matchers, std::string_view cleanName) {
  for (const Matcher& m : matchers)
    if (m.Matches(cleanName)) return true;
  return false;
}

bool SpecSet::PassesClean(std::string_view cleanName) const {
  if (!includeMatchers_.empty() && !AnyMatches(includeMatchers_, cleanName)) return false;
  return excludeMatchers_.empty() || !AnyMatches(excludeMatchers_, cleanName);
}

bool SpecSet::Passes(std::string_view name) const {
  if (includeMatchers_.empty() && excludeMatchers_.empty()) return true;
  return PassesClean(CleanName(name));
}

bool SpecSet::SelectsEntry(std::string_view storedName) const {
  if (nameMatchers_.empty() && includeMatchers_.empty() && excludeMatchers_.empty()) return true;
  const std::string clean = CleanName(storedName);
  if (!nameMatchers_.empty() && !AnyMatches(nameMatchers_, clean)) return false;
  return PassesClean(clean);
}

std::string StoredNameFor(std::string_view path, bool usePaths) {
  std::string clean = engine::ConfineStoredName(ForwardSlashes(path));
  if (!clean.empty() && clean.back() == '/') clean.pop_back();
  if (usePaths) return clean;
  return std::string(FileNamePart(clean));
}

bool HasStoredExtension(std::string_view name, std::string_view list) {
  std::string_view file = FileNamePart(name);
  size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view ext = file.substr(dot);
  size_t i = 0;
  while (i <= list.size()) {
    size_t j = list.find(';', i);
    if (j == std::string_view::npos) j = list.size();
    std::string_view item = list.substr(i, j - i);
    if (item.size() == ext.size()) {
      bool same = true;
      for (size_t k = 0; k < ext.size() && same; ++k)
        same = std::tolower(static_cast<unsigned char>(ext[k])) ==
               std::tolower(static_cast<unsigned char>(item[k]));
      if (same) return true;
    }
    i = j + 1;
  }
  return false;
}

}  // namespace ziplib
