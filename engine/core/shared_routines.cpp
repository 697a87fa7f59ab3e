#include "engine/core/shared_routines.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <utility>

namespace engine {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Where the name part of a path starts: after its last slash or backslash. A plain loop:
// find_last_of with a two-character set searches that set once per character of the path.
size_t NameStart(std::string_view s) {
  for (size_t i = s.size(); i > 0; --i)
    if (s[i - 1] == '/' || s[i - 1] == '\\') return i;
  return 0;
}

std::string NamePart(std::string_view s) { return std::string(s.substr(NameStart(s))); }

// "*.*", the usual mask, against a name part free of wildcards, without the general walk: it
// gives what the walk gives. A name without a dot gets ".*" and matches; a name with a dot that
// does not end in one matches; a name ending in a dot loses that dot and matches only when a
// dot is left that is not its last character ("a.b." does, "ab." and "a.." do not).
bool MatchesAllMask(std::string_view name) {
  if (name.back() != '.') return true;
  return name.size() >= 3 && name.substr(0, name.size() - 2).find('.') != std::string_view::npos;
}

bool HasWildcard(std::string_view s) {
  for (char c : s)
    if (c == '*' || c == '?') return true;
  return false;
}

// The matcher restarts its normalisation on every remainder after a "*", so the states are
// pairs of (normalised) strings; remembering them keeps many stars from going exponential.
class FileSpecMatcher {
 public:
  bool Match(std::string a, std::string b) {
    for (char& c : a)
      if (c == '/') c = '\\';
    for (char& c : b)
      if (c == '/') c = '\\';
    std::string na = NamePart(a), nb = NamePart(b);
    if ((!a.empty() && na.empty()) || (!b.empty() && nb.empty())) return false;
    if (!na.empty() && na.back() == '.')
      na.pop_back();
    else if (na.find('.') == std::string::npos && nb.find(".*") != std::string::npos)
      na += ".*";
    if (!nb.empty() && nb.back() == '.')
      nb.pop_back();
    else if (nb.find('.') == std::string::npos && na.find(".*") != std::string::npos)
      nb += ".*";
    auto key = std::make_pair(na, nb);
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second;
    bool r = Walk(na, nb);
    memo_.emplace(std::move(key), r);
    return r;
  }

 private:
  bool Walk(const std::string& a, const std::string& b) {
    bool start;
    if (!a.empty() && !b.empty())
      start = true;
    else if (a.empty() && b.empty())
      start = false;
    else
      start = a.empty() ? b[0] == '*' : a[0] == '*';
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
      if (a[i] == '?' || b[j] == '?') {
        ++i, ++j;
      } else if (a[i] == '*') {
        if (i + 1 == a.size()) return start;
        for (size_t k = j; k < b.size(); ++k)
          if (Match(a.substr(i + 1), b.substr(k))) return start;
        return false;
      } else if (b[j] == '*') {
        if (j + 1 == b.size()) return start;
        for (size_t k = i; k < a.size(); ++k)
          if (Match(a.substr(k), b.substr(j + 1))) return start;
        return false;
      } else if (Upper(a[i]) != Upper(b[j])) {
        return false;
      } else {
        ++i, ++j;
      }
    }
    for (; j < b.size(); ++j)
      if (b[j] != '*') return false;
    for (; i < a.size(); ++i)
      if (a[i] != '*') return false;
    return start;
  }

  std::map<std::pair<std::string, std::string>, bool> memo_;
};

}  // namespace

bool MatchFileSpec(std::string_view a, std::string_view b) {
  if (b == "*.*" && !a.empty()) {
    const std::string_view name = a.substr(NameStart(a));
    if (name.empty()) return false;
    if (!HasWildcard(name)) return MatchesAllMask(name);
  }
  FileSpecMatcher m;
  return m.Match(std::string(a), std::string(b));
}

std::string ConvertSlashes(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string AddBackslash(std::string_view path) {
  std::string s(path);
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string ExtractFileName(std::string_view path) { return NamePart(path); }

int64_t OctalToInt(std::string_view text) {
  uint64_t v = 0;
  for (char c : text)
    if (c >= '0' && c <= '7') v = (v << 3) | static_cast<uint64_t>(c - '0');
  return static_cast<int64_t>(v & 0x7FFFFFFFFFFFFFFFull);
}

uint32_t SwapWords(uint32_t v) { return (v << 16) | (v >> 16); }

std::string NextVolumeName(std::string_view archiveName, std::string& number) {
  std::string folder = ExtractFilePath(archiveName);
  std::string name = NamePart(archiveName);
  // The base name ends at the last dot: "backup.2024.arj" continues in "backup.2024.A01".
  std::string base = folder + name.substr(0, name.rfind('.'));
  long n = 0;
  try {
    n = std::stol(number);
  } catch (...) {
    n = 0;
  }
  ++n;
  number = std::to_string(n);
  if (n < 1 || n > 999) return {};
  std::string ext = n <= 9 ? "A0" + number : n <= 99 ? "A" + number : number;
  return base + "." + ext;
}

bool FileExistsByFind(const std::string& name) {
  if (name.empty()) return false;
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

std::string FindFileCaseInsensitive(const std::string& folder, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) return {};
  std::string dir = folder.empty() ? std::string("./") : AddBackslash(folder);
  if (FileExistsByFind(dir + name)) return dir + name;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    if (n.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < n.size() && same; ++i) same = Upper(n[i]) == Upper(name[i]);
    if (same) return dir + n;
  }
  return {};
}

bool ProgressStep(bool force, uint8_t step, uint8_t& last, int64_t total, int64_t done) {
  if (total == 0 || done == 0) return false;
  // 64-bit arithmetic: done * 100 overflows 32 bits beyond 21 MB.
  int64_t pct = static_cast<int64_t>((static_cast<__int128>(done) * 100) / total);
  uint8_t now = static_cast<uint8_t>(pct < 0 ? 0 : pct > 255 ? 255 : pct);
  uint8_t old = last;
  last = now;
  return now != old && (force || (step != 0 && now % step == 0));
}

void WipeSecret(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

uint8_t SavedPercent(int64_t packed, int64_t unpacked) {
  if (packed <= 0 || unpacked <= 0 || packed >= unpacked) return 0;
  // Exact in double for sizes below 2^53; rounded in the default mode (halves to even).
  const double r = std::nearbyint(100.0 - static_cast<double>(packed) * 100.0 / static_cast<double>(unpacked));
  return r < 1 ? 1 : static_cast<uint8_t>(r);
}

}  // namespace engine
