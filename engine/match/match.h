#pragma once
#include <string>
#include <vector>

#include "engine/match/brk_apart.h"

namespace engine {

// Tells whether a wildcard pattern occurs in a text, or in any line of a set of text files.
class TMatch {
 public:
  TMatch();

  bool CaseSensitive = false;
  bool SourceIsFile = false;  // Source is a ";"-separated list of text files

  void SetSource(const std::string& value);
  std::string GetSource();
  void SetPattern(const std::string& value);
  std::string GetPattern() const;

  // True when Pattern occurs in the source text, or in some line of the listed files (in order;
  // false for an empty list). A file that cannot be opened or read throws std::ios_base::failure.
  bool IsMatch();

 private:
  std::vector<std::string> fileList_;
  std::string sourceText_;
  std::string storedPattern_;  // "*" + Pattern + "*"
  TBrkApart splitter_;
};

}  // namespace engine
