#include "engine/core/safe_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>

namespace engine {

namespace {
// True when `s` needs no change: relative, "/" only, no empty, "." or ".." part (a trailing
// "/" is kept anyway). Most stored names are, and are then taken in one pass.
bool AlreadyConfined(std::string_view s) {
  if (s.empty() || s[0] == '/' || (s.size() >= 2 && s[1] == ':')) return false;
  // Bytes that need a look: the separators and the dot.
  static constexpr auto kMarked = [] {
    std::array<bool, 256> t{};
    t['/'] = t['\\'] = t['.'] = true;
    return t;
  }();
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* const end = p + s.size();
  const unsigned char* partStart = p;
  for (; p < end; ++p) {
    if (!kMarked[*p]) continue;
    if (*p == '\\') return false;
    if (*p == '/') {
      // An empty part ("//").
      if (p == partStart) return false;
      partStart = p + 1;
    } else if (p == partStart) {
      // A part "." or "..".
      const unsigned char* q = p + 1;
      if (q < end && *q == '.') ++q;
      if (q == end || *q == '/') return false;
    }
  }
  return true;
}
}  // namespace

void ConfineStoredNameInto(std::string& out, std::string_view stored) {
  if (AlreadyConfined(stored)) {
    out.assign(stored);
    return;
  }
  std::string_view s = stored;
  if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')))
    s.remove_prefix(2);
  out.clear();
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
}

std::string ConfineStoredName(std::string_view stored) {
  std::string out;
  ConfineStoredNameInto(out, stored);
  return out;
}

FolderHandle::~FolderHandle() { ::close(fd_); }

bool FolderHandle::HasDefaultAcl() const {
  // No such attribute (or no ACLs on this file system) means none.
  int known = defaultAcl_.load(std::memory_order_relaxed);
  if (known < 0) {
    known = ::fgetxattr(fd_, "system.posix_acl_default", nullptr, 0) >= 0 ? 1 : 0;
    defaultAcl_.store(known, std::memory_order_relaxed);
  }
  return known == 1;
}

void OutputFolder::Close() {
  handle_.reset();
  root_.clear();
  below_.clear();
  chain_.clear();
  parts_.clear();
}

namespace {
// The folders kept open for later opens; deeper ones are walked again from the last of them,
// so an archive of very deep names cannot use up the descriptors.
constexpr size_t kKeptLevels = 48;

std::vector<std::string> PartsOf(std::string_view below) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < below.size()) {
    size_t j = below.find('/', i);
    if (j == std::string_view::npos) j = below.size();
    std::string_view part = below.substr(i, j - i);
    i = j + 1;
    if (!part.empty() && part != "." && part != "..") parts.emplace_back(part);
  }
  return parts;
}

// Opens folder `name` in `dir`, never through a link; made first when missing and `create`
// is set (`fresh`: its parent was just made, so it cannot exist yet).
int OpenPart(int dir, const char* name, bool create, bool& fresh) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = fresh ? -1 : ::openat(dir, name, flags);
  if (fd < 0 && (fresh || errno == ENOENT) && create) {
    if (::mkdirat(dir, name, 0777) == 0)
      fresh = true;
    else if (errno != EEXIST)
      return -1;
    else
      fresh = false;
    fd = ::openat(dir, name, flags);
  }
  return fd;
}
}  // namespace

bool OutputFolder::Open(const std::string& root, std::string_view below, bool create) {
  std::vector<std::string> parts = PartsOf(below);
  size_t shared = 0;
  if (!chain_.empty() && root == root_) {
    while (shared < parts.size() && shared < parts_.size() && shared + 1 < chain_.size() &&
           parts[shared] == parts_[shared])
      ++shared;
  } else {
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
    chain_.push_back(std::make_shared<const FolderHandle>(fd));
    root_ = root;
  }
  chain_.resize(shared + 1);
  parts_.resize(shared);
  std::shared_ptr<const FolderHandle> at = chain_.back();
  bool fresh = false;
  for (size_t k = shared; k < parts.size(); ++k) {
    int next = OpenPart(at->Fd(), parts[k].c_str(), create, fresh);
    if (next < 0) {
      int e = errno;
      handle_.reset();
      below_.clear();
      errno = e;
      return false;
    }
    at = std::make_shared<const FolderHandle>(next);
    if (chain_.size() < kKeptLevels) {
      chain_.push_back(at);
      parts_.push_back(std::move(parts[k]));
    }
  }
  handle_ = std::move(at);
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
