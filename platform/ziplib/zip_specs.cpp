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

bool SpecMatches(std::string_view name, std::string_view spec) {
  std::string cleanName = engine::ConfineStoredName(name);
  while (!cleanName.empty() && cleanName.back() == '/') cleanName.pop_back();
  if (spec.find('/') == std::string_view::npos) return NameMatches(FileNamePart(cleanName), spec);
  std::string cleanSpec = engine::ConfineStoredName(spec);
  if (cleanSpec.size() >= 3 && cleanSpec.compare(cleanSpec.size() - 3, 3, "*.*") == 0) {
    // "folder/*.*": everything below that folder
    std::string_view folder = std::string_view(cleanSpec).substr(0, cleanSpec.size() - 3);
    return cleanName.size() > folder.size() && NameMatches(cleanName.substr(0, folder.size()), folder);
  }
  return NameMatches(cleanName, cleanSpec);
}

bool SpecSet::Passes(std::string_view name) const {
  if (!includes.empty()) {
    bool any = false;
    for (const std::string& p : includes) any = any || SpecMatches(name, p);
    if (!any) return false;
  }
  for (const std::string& p : excludes)
    if (SpecMatches(name, p)) return false;
  return true;
}

bool SpecSet::SelectsEntry(std::string_view storedName) const {
  if (!names.empty()) {
    bool any = false;
    for (const std::string& n : names) any = any || SpecMatches(storedName, n);
    if (!any) return false;
  }
  return Passes(storedName);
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
