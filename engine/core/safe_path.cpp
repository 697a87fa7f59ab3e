#include "engine/core/safe_path.h"

namespace engine {

std::string ConfineStoredName(std::string_view stored) {
  std::string_view s = stored;
  if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')))
    s.remove_prefix(2);
  std::string out;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = s.size();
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

}  // namespace engine
