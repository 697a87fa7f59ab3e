#pragma once
// Which entries of the old archive a rebuild replaces with the entries it has just added. A new
// entry replaces the old one of its own spelling; one spelt alike but for letter case and "\"
// against "/" only when the archive holds none of its spelling ("NOTES.TXT" updated from
// notes.txt), no file of the run is spelt as the old entry and no second file of the run would
// take it too, so "Notes.txt" and "notes.txt" stay two entries, NOTES.TXT added beside the files
// Notes.txt and notes.txt takes neither, and readme.txt and Readme.txt leave README.TXT.
// Names are compared as names, never as masks: "a*.txt" replaces no "abc.txt". The added names are indexed once: a scan of them per
// old entry made a refresh of many files grow with their square.
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

class LhaReplacedNames {
 public:
  // `sources`: the stored names of every file the run was given (kept by reference).
  LhaReplacedNames(const std::vector<std::string>& added, const std::set<std::string>& oldNames,
                   const std::set<std::string>* sources = nullptr);
  bool Replaces(const std::string& old) const;

 private:
  std::unordered_set<std::string> exact_;
  // Added names the archive does not hold, upper-cased with "/" for "\\".
  std::unordered_set<std::string> loose_;
  const std::set<std::string>* sources_;
  // Upper-cased: keys reached by two or more files of the run that the archive does not hold.
  std::unordered_set<std::string> shared_;
};

}  // namespace engine
