#pragma once
// Which entries of the old archive a rebuild replaces with the entries it has just added. A new
// entry replaces the old one of its own spelling; one of another letter case (or one its name
// matches as a mask) only when the archive holds none of its spelling ("NOTES.TXT" updated from
// notes.txt), so "Notes.txt" and "notes.txt" stay two entries. The added names are indexed once:
// a scan of them per old entry made a refresh of many files grow with their square.
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

class LhaReplacedNames {
 public:
  LhaReplacedNames(const std::vector<std::string>& added, const std::set<std::string>& oldNames);
  bool Replaces(const std::string& old) const;

 private:
  std::unordered_set<std::string> exact_;
  // Added names the archive does not hold: without wildcards by folder and lower-cased name,
  // the others matched one by one.
  std::unordered_set<std::string> loose_;
  std::vector<std::string> masks_;
};

}  // namespace engine
