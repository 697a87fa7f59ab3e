#include "engine/core/safe_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace engine {

std::string ConfineStoredName(std::string_view stored) {
  std::string_view s = stored;
  if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')))
    s.remove_prefix(2);
  std::string out;
  out.reserve(s.size() + 1);
  size_t i = 0;
  while (i <= s.size()) {
    // A plain scan: find_first_of with a two-character set searches the set once per character.
    size_t j = i;
    while (j < s.size() && s[j] != '/' && s[j] != '\\') ++j;
    std::string_view part = s.substr(i, j - i);
    if (!part.empty() && part != "." && part != "..") {
      if (!out.empty()) out += '/';
      out.append(part);
    }
    i = j + 1;
  }
  // A trailing separator marks a folder; keep it so callers can tell.
  if (!out.empty() && !s.empty() && (s.back() == '/' || s.back() == '\\')) out += '/';
  return out;
}

FolderHandle::~FolderHandle() { ::close(fd_); }

void OutputFolder::Close() {
  handle_.reset();
  root_.clear();
  below_.clear();
}

bool OutputFolder::Open(const std::string& root, std::string_view below, bool create) {
  Close();
  const char* rootName = root.empty() ? "/" : root.c_str();
  int fd = ::open(rootName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && create) {
    // The target the user named is made as given, with its missing parents.
    std::error_code ec;
    std::filesystem::create_directories(rootName, ec);
    fd = ::open(rootName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) return false;
  size_t i = 0;
  while (i < below.size()) {
    size_t j = below.find('/', i);
    if (j == std::string_view::npos) j = below.size();
    std::string part(below.substr(i, j - i));
    i = j + 1;
    if (part.empty() || part == "." || part == "..") continue;
    int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && create) {
      if (::mkdirat(fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
        int e = errno;
        ::close(fd);
        errno = e;
        return false;
      }
      next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    int e = errno;
    ::close(fd);
    if (next < 0) {
      errno = e;
      return false;
    }
    fd = next;
  }
  handle_ = std::make_shared<const FolderHandle>(fd);
  root_ = root;
  below_ = std::string(below);
  return true;
}

bool SplitBelowRoot(std::string_view root, std::string_view path, std::string& folder, std::string& name) {
  if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return false;
  std::string_view rest = path.substr(root.size());
  size_t slash = rest.rfind('/');
  folder = slash == std::string_view::npos ? std::string() : std::string(rest.substr(0, slash));
  name = std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
  return !name.empty();
}

}  // namespace engine
