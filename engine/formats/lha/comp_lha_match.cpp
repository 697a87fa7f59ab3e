// Name matching and file finding of the LHA writer.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>

#include "engine/core/shared_routines.h"
#include "engine/formats/lha/comp_lha.h"
#include "engine/formats/lha/lha_replaced_names.h"

namespace engine {

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Folder part in a form that compares equal whichever separator and case were used.
std::string FolderKey(const std::string& path) {
  std::string f = Lower(ExtractFilePath(path));
  std::replace(f.begin(), f.end(), '\\', '/');
  return f;
}

// One part (base name or extension) against one mask part: a mask of "*" matches anything; a
// "*" from the second place on ends the compared prefix; "?" matches any character; without such
// a "*" the lengths must agree. A "*" in the first place of a longer mask is an ordinary character.
bool MatchNamePart(const std::string& part, const std::string& mask) {
  if (mask == "*") return true;
  if (mask.empty()) return part.empty();
  size_t star = mask.find('*', 1);
  bool counting = star != std::string::npos;
  size_t n = counting ? star : mask.size();
  if (part.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (mask[i] != '?' && mask[i] != part[i]) return false;
  return counting || part.size() == n;
}

}  // namespace

bool TCompLHA::MatchFileName(const std::string& name, const std::string& mask) {
  std::string n = Lower(name), m = Lower(mask);
  size_t nd = n.find('.'), md = m.find('.');
  std::string nBase = n.substr(0, nd), nExt = nd == std::string::npos ? "" : n.substr(nd + 1);
  std::string mBase = m.substr(0, md), mExt = md == std::string::npos ? "*" : m.substr(md + 1);
  return MatchNamePart(nBase, mBase) && MatchNamePart(nExt, mExt);
}

bool TCompLHA::InFileList(const std::vector<std::string>& list, const std::string& name) {
  const std::string folder = FolderKey(name);
  const std::string file = ExtractFileName(name);
  for (const std::string& entry : list)
    if (FolderKey(entry) == folder && MatchFileName(file, ExtractFileName(entry))) return true;
  return false;
}

// A stored name's key for comparing without regard to case or to which separator was used.
static std::string LooseKey(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '\\') c = '/';
  }
  return name;
}

LhaReplacedNames::LhaReplacedNames(const std::vector<std::string>& added, const std::set<std::string>& oldNames,
                                   const std::set<std::string>* sources)
    : sources_(sources) {
  exact_.reserve(added.size());
  for (const std::string& name : added) {
    exact_.insert(name);
    if (oldNames.count(name) == 0) loose_.insert(LooseKey(name));
  }
  if (!sources_ || loose_.empty()) return;
  std::unordered_map<std::string, std::string> first;
  for (const std::string& name : *sources_) {
    if (oldNames.count(name) != 0) continue;
    const auto [at, added] = first.emplace(LooseKey(name), name);
    if (!added && at->second != name) shared_.insert(at->first);
  }
}

bool LhaReplacedNames::Replaces(const std::string& old) const {
  if (exact_.count(old) != 0) return true;
  if (loose_.empty()) return false;
  const std::string key = LooseKey(old);
  return loose_.count(key) != 0 && (!sources_ || (sources_->count(old) == 0 && shared_.count(key) == 0));
}

bool TCompLHA::TakeRecurseSwitch(std::string& mask) {
  if (mask.size() < 3 || (mask.compare(mask.size() - 2, 2, "/S") != 0 && mask.compare(mask.size() - 2, 2, "/s") != 0))
    return false;
  mask.resize(mask.size() - 2);
  return true;
}

void TCompLHA::FindFiles(std::vector<std::string>& list, std::string folder, bool anyAttribute,
                         const std::string& mask) const {
  list.clear();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string m = mask;
  const bool recursive = TakeRecurseSwitch(m);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  ::closedir(dir);
  // Sorted, so the same folder always gives the same archive.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = folder + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    bool isDir = S_ISDIR(st.st_mode);
    if (recursive && isDir) {
      std::vector<std::string> sub;
      FindFiles(sub, path, anyAttribute, mask);
      list.insert(list.end(), sub.begin(), sub.end());
    }
    // Without AnyAttribute only plain files: no folders, links, devices or read-only files.
    bool plain = S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR);
    if ((anyAttribute || plain) && MatchFileName(name, m)) list.push_back(path);
  }
}

}  // namespace engine
