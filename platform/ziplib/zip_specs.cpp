/*
 * Splits FilesToProcess into plain names, ">" includes and "<" excludes, and decides whether a
 * found path or a stored entry name is selected. Each kind is prepared once as a MatcherSet: specs
 * without wildcards go into hash sets of their capitalised text, and the rest stay as Matchers
 * tried in order. Passes and SelectsEntry first confine a name and strip its trailing "/", so
 * specs and names are compared in one form. The stored-name and extension helpers used by every
 * operation are here too.
 */
#include "platform/ziplib/zip_specs.h"

#include <cctype>

#include "engine/core/safe_path.h"
#include "engine/match/wildcard.h"

namespace ziplib {

// Empty items are skipped and a lone ">" or "<" adds nothing; backslashes become "/" before
// anything is matched, so "a\b.txt" is handled as "a/b.txt".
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
  // The matchers are built only after all three lists are filled, from the already converted
  // strings.
  for (const std::string& n : set.names) set.nameMatchers_.Add(n);
  for (const std::string& p : set.includes) set.includeMatchers_.Add(p);
  for (const std::string& p : set.excludes) set.excludeMatchers_.Add(p);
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
  // "*" and "*.*" accept any name without calling the matcher, so "*.*" also takes names that have
  // no dot.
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

// ASCII letters capitalised, as the wildcard matcher compares them; up to a zero byte, where
// the matcher stops.
std::string Capitalised(std::string_view s) {
  std::string out(s.substr(0, s.find('\0')));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}
}  // namespace

void SpecSet::MatcherSet::Add(std::string_view spec) {
  Matcher m;
  if (spec.find('/') == std::string_view::npos) {
    m.pattern = spec;
  } else {
    m.whole = true;
    m.pattern = engine::ConfineStoredName(spec);
    if (m.pattern.size() >= 3 && m.pattern.compare(m.pattern.size() - 3, 3, "*.*") == 0) {
      m.below = true;
      m.pattern.resize(m.pattern.size() - 3);
    }
  }
  const std::string_view upToNul = std::string_view(m.pattern).substr(0, m.pattern.find('\0'));
  // A wildcard-free spec becomes a set lookup, e.g. "Readme.txt" is stored as "README.TXT" in
  // fileNames and then matches "readme.txt" in any folder; empty and below specs stay patterns.
  if (!m.below && !upToNul.empty() && !HasWildcards(upToNul)) {
    (m.whole ? wholeNames : fileNames).insert(Capitalised(upToNul));
    return;
  }
  patterns.push_back(std::move(m));
}

bool SpecSet::MatcherSet::AnyMatches(std::string_view cleanName) const {
  // Each lookup capitalises the name as Add did; the patterns are tried only after both sets miss.
  if (!wholeNames.empty() && wholeNames.count(Capitalised(cleanName))) return true;
  if (!fileNames.empty() && fileNames.count(Capitalised(FileNamePart(cleanName)))) return true;
  for (const Matcher& m : patterns)
    if (m.Matches(cleanName)) return true;
  return false;
}

bool SpecSet::Matcher::Matches(std::string_view cleanName) const {
  if (!whole) return NameMatches(FileNamePart(cleanName), pattern);
  if (below)
    return cleanName.size() > pattern.size() && NameMatches(cleanName.substr(0, pattern.size()), pattern);
  return NameMatches(cleanName, pattern);
}

bool SpecSet::PassesClean(std::string_view cleanName) const {
  // With include patterns a name must match one of them; a matching exclude pattern then rejects
  // it even when it was included.
  if (!includeMatchers_.Empty() && !includeMatchers_.AnyMatches(cleanName)) return false;
  return excludeMatchers_.Empty() || !excludeMatchers_.AnyMatches(cleanName);
}

bool SpecSet::Passes(std::string_view name) const {
  // Without patterns every name passes, and the name is not cleaned at all.
  if (includeMatchers_.Empty() && excludeMatchers_.Empty()) return true;
  return PassesClean(CleanName(name));
}

bool SpecSet::SelectsEntry(std::string_view storedName) const {
  if (nameMatchers_.Empty() && includeMatchers_.Empty() && excludeMatchers_.Empty()) return true;
  const std::string clean = CleanName(storedName);
  // Plain names narrow the entries first; the include and exclude patterns then apply to what they
  // selected.
  if (!nameMatchers_.Empty() && !nameMatchers_.AnyMatches(clean)) return false;
  return PassesClean(clean);
}

std::string StoredNameFor(std::string_view path, bool usePaths) {
  std::string clean = engine::ConfineStoredName(ForwardSlashes(path));
  if (!clean.empty() && clean.back() == '/') clean.pop_back();
  if (usePaths) return clean;
  // Without paths only the last part is kept, e.g. "dir/sub/a.txt" is stored as "a.txt".
  return std::string(FileNamePart(clean));
}

bool HasStoredExtension(std::string_view name, std::string_view list) {
  std::string_view file = FileNamePart(name);
  size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return false;
  // The extension keeps its dot, so list items are written with it: ".gz" in ".txt;.gz" matches
  // "a.tar.gz", while a name without a dot never matches.
  std::string_view ext = file.substr(dot);
  size_t i = 0;
  // Using "<=" also checks the item after the last ";"; an empty item never matches, since the
  // extension is at least ".".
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
