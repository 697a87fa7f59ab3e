#include "platform/ziplib/zip_sources.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "platform/ziplib/zip_library.h"

namespace ziplib {

namespace {

class Collector {
 public:
  Collector(const TZipLibrary& lib, const SpecSet& specs, std::vector<SourceFile>& out)
      : lib_(lib), specs_(specs), out_(out) {
    struct stat st;
    if (!lib.ZipFileName.empty() && ::stat(lib.ZipFileName.c_str(), &st) == 0)
      own_.emplace_back(st.st_dev, st.st_ino);
    for (const std::string& skip : lib.SkipFiles)
      if (::stat(skip.c_str(), &st) == 0) own_.emplace_back(st.st_dev, st.st_ino);
  }

  void Spec(const std::string& spec) {
    std::string path = spec;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string_view name = FileNamePart(path);
    struct stat st;
    // A name holding "*" or "?" is a mask only where no such file exists: names may hold them.
    if (HasWildcards(name) && ::lstat(path.c_str(), &st) != 0) {
      std::string folder = path.substr(0, path.size() - name.size());
      Search(folder, std::string(name), lib_.Recurse);
      return;
    }
    if (::stat(path.c_str(), &st) != 0) return;  // a name that matches nothing is skipped
    if (S_ISDIR(st.st_mode)) {
      Folder(path, st);
      Search(path + "/", "*", lib_.Recurse);
    } else {
      File(path, st);
    }
  }

  bool sameName = false;

 private:
  // Files of `folder` (empty or ending in "/") whose names match `pattern`, and with `deep`
  // those of its sub-folders too. Each name is looked up relative to its open folder, and once:
  // the folder listing already says which names are links.
  void Search(const std::string& folder, const std::string& pattern, bool deep) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    struct Name {
      std::string name;
      unsigned char type;
    };
    std::vector<Name> names;
    while (const dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      names.push_back({e->d_name, e->d_type});
    }
    std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) { return a.name < b.name; });
    const int fd = ::dirfd(dir);
    for (const Name& n : names) {
      if (n.name[0] == '.' && !lib_.IncludeHiddenFiles) continue;
      std::string path = folder + n.name;
      bool link = n.type == DT_LNK;
      struct stat st;
      if (n.type == DT_UNKNOWN) {
        if (::fstatat(fd, n.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        link = S_ISLNK(st.st_mode);
      }
      if (::fstatat(fd, n.name.c_str(), &st, 0) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        // Linked folders are not entered: a link back up would never end.
        if (deep && !link) {
          Folder(path, st);
          Search(path + "/", pattern, true);
        }
      } else if (NameMatches(n.name, pattern)) {
        File(path, st);
      }
    }
    ::closedir(dir);
  }

  void Folder(const std::string& path, const struct stat& st) {
    if (!lib_.IncludeDirectoryEntries || !lib_.UsePaths) return;
    std::string stored = StoredNameFor(path, true);
    if (stored.empty() || !specs_.Passes(path)) return;
    Push(path, stored + "/", st, true);
  }

  void File(const std::string& path, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return;
    for (const auto& [dev, ino] : own_)
      if (st.st_dev == dev && st.st_ino == ino) return;
    if (lib_.FilesNewerThan != 0 && st.st_mtime < lib_.FilesNewerThan) return;
    if (!specs_.Passes(path)) return;
    std::string stored = StoredNameFor(path, lib_.UsePaths);
    if (stored.empty()) return;
    Push(path, stored, st, false);
  }

  void Push(const std::string& path, const std::string& stored, const struct stat& st, bool folder) {
    SourceFile& f = out_.emplace_back();
    f.path = path;
    f.stored = stored;
    f.mtime = st.st_mtime;
    f.size = folder ? 0 : static_cast<uint64_t>(st.st_size);
    f.mode = st.st_mode;
    f.folder = folder;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    auto [found, added] = byName_.insert(out_.size() - 1);
    if (added) return;
    const SourceFile& first = out_[*found];
    if ((first.device != f.device || first.inode != f.inode) && !folder) sameName = true;
    out_.pop_back();  // the same file reached twice is stored once
  }

  // The files found so far, by stored name: positions in out_ (the names stay where they are).
  struct StoredHash {
    const std::vector<SourceFile>* files;
    size_t operator()(size_t i) const { return std::hash<std::string_view>()((*files)[i].stored); }
  };
  struct SameStored {
    const std::vector<SourceFile>* files;
    bool operator()(size_t a, size_t b) const { return (*files)[a].stored == (*files)[b].stored; }
  };

  const TZipLibrary& lib_;
  const SpecSet& specs_;
  std::vector<SourceFile>& out_;
  std::unordered_set<size_t, StoredHash, SameStored> byName_{0, StoredHash{&out_}, SameStored{&out_}};
  std::vector<std::pair<dev_t, ino_t>> own_;  // the archive and SkipFiles
};

}  // namespace

int CollectSources(const TZipLibrary& lib, const SpecSet& specs, std::vector<SourceFile>& out) {
  Collector c(lib, specs, out);
  for (const std::string& spec : specs.names) c.Spec(spec);
  return c.sameName ? zrSameName : zrOk;
}

}  // namespace ziplib
