#pragma once
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// FilesToProcess split into its three kinds, and the name rules shared by every operation.

namespace ziplib {

struct SpecSet {
  std::vector<std::string> names;     // plain names: paths, wildcards or entry names
  std::vector<std::string> includes;  // ">" patterns
  std::vector<std::string> excludes;  // "<" patterns

  static SpecSet From(const std::vector<std::string>& filesToProcess);
  // Include and exclude patterns against a name ("/" separated); a pattern with a folder part
  // is matched against the whole name, one without against its file-name part.
  bool Passes(std::string_view name) const;
  // For entries: true when some plain name (or, without plain names, some include pattern,
  // or, without either, anything) selects the stored name, and the patterns pass it.
  bool SelectsEntry(std::string_view storedName) const;

 private:
  // Specs made ready once for the names of a whole archive or folder tree: names without
  // wildcards are looked up (capitalised, as the matcher compares), the others matched.
  struct Matcher {
    std::string pattern;
    bool whole = false;  // has a folder part: against the whole name
    bool below = false;  // "folder/*.*": everything below that folder (pattern is "folder/")
    bool Matches(std::string_view cleanName) const;
  };
  struct MatcherSet {
    std::vector<Matcher> patterns;
    std::unordered_set<std::string> wholeNames, fileNames;
    void Add(std::string_view spec);
    bool Empty() const { return patterns.empty() && wholeNames.empty() && fileNames.empty(); }
    bool AnyMatches(std::string_view cleanName) const;
  };
  bool PassesClean(std::string_view cleanName) const;
  MatcherSet nameMatchers_, includeMatchers_, excludeMatchers_;
};

// Case-insensitive wildcard match; "*.*" matches every name, dotted or not.
bool NameMatches(std::string_view name, std::string_view pattern);
bool HasWildcards(std::string_view s);
std::string_view FileNamePart(std::string_view path);
// "\" becomes "/".
std::string ForwardSlashes(std::string_view s);
// The name a source path is stored under: its relative path (no leading "/", no "." or ".."
// parts) with UsePaths, else its file-name part.
std::string StoredNameFor(std::string_view path, bool usePaths);
// True when the name's extension (from its last ".") is in the ";"-separated list, any case.
bool HasStoredExtension(std::string_view name, std::string_view list);

}  // namespace ziplib
