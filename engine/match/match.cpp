/*
 * Stores a source, either text or a ";"-separated list of files, and a pattern wrapped in stars.
 * Each test is a WildcardMatch of that pattern against the text or against each line of the files,
 * so it finds the pattern anywhere.
 */
#include "engine/match/match.h"

#include <filesystem>
#include <fstream>
#include <ios>

#include "engine/match/wildcard.h"

namespace engine {

// Both SetSource and GetSource split and join the file list at this ";".
TMatch::TMatch() { splitter_.BreakString.push_back(';'); }

// SourceIsFile is read at call time, so change it before setting the source. Empty names are
// dropped, so "a;;b" lists two files.
void TMatch::SetSource(const std::string& value) {
  if (SourceIsFile) {
    splitter_.BaseString = value;
    splitter_.BreakApart();
    fileList_ = splitter_.StringList;
  } else {
    sourceText_ = value;
  }
}

std::string TMatch::GetSource() {
  if (!SourceIsFile) return sourceText_;
  splitter_.StringList = fileList_;
  splitter_.JoinParts();
  return splitter_.BaseString;
}

// For example, "ab" is stored as "*ab*".
void TMatch::SetPattern(const std::string& value) { storedPattern_ = "*" + value + "*"; }

// Strips one character from each end. Before any SetPattern the stored pattern is empty and this
// returns empty.
std::string TMatch::GetPattern() const {
  if (storedPattern_.size() < 2) return {};
  return storedPattern_.substr(1, storedPattern_.size() - 2);
}

namespace {
// A directory is never opened, so it throws just like a missing file.
std::ifstream OpenText(const std::string& name) {
  std::error_code ec;
  std::ifstream in;
  if (!std::filesystem::is_directory(name, ec)) in.open(name, std::ios::in | std::ios::binary);
  if (!in.is_open()) throw std::ios_base::failure("Cannot open file " + name);
  return in;
}
}  // namespace

bool TMatch::IsMatch() {
  if (!SourceIsFile) return WildcardMatch(sourceText_, storedPattern_, CaseSensitive);
  bool matched = false;
  for (const std::string& name : fileList_) {
    // Every listed file is still opened after a match, so a missing one fails the same way.
    std::ifstream in = OpenText(name);
    if (matched) continue;
    std::string line;
    while (std::getline(in, line)) {
      // Drops a trailing CR so that CRLF lines compare like LF lines.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (WildcardMatch(line, storedPattern_, CaseSensitive)) {
        matched = true;
        break;
      }
    }
    // Only bad() throws, so reaching end of file after the last line does not count as an error.
    if (in.bad()) throw std::ios_base::failure("Cannot read file " + name);
  }
  return matched;
}

}  // namespace engine
