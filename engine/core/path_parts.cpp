/*
 * Splits paths at their last separator into folder and name, and cuts extensions only inside the
 * name part.
 */
#include "engine/core/path_parts.h"

namespace engine {

namespace {
// Where the name part starts: after the last of the separators.
size_t NameStart(std::string_view path, std::string_view separators) {
  const size_t cut = path.find_last_of(separators);
  // With no separator, the whole path is the name.
  return cut == std::string_view::npos ? 0 : cut + 1;
}
}  // namespace

std::string FolderOf(std::string_view path) { return std::string(path.substr(0, NameStart(path, "/"))); }

std::string NameOf(std::string_view path) { return std::string(path.substr(NameStart(path, "/"))); }

std::string StoredNamePart(std::string_view stored) { return std::string(stored.substr(NameStart(stored, "\\/:"))); }

std::string WithoutExtension(std::string_view path) {
  const size_t start = NameStart(path, "/");
  const size_t dot = path.rfind('.');
  // For "a.b/c" the dot lies before the name start, so the path stays whole; "a/c.txt" gives
  // "a/c".
  return std::string(dot == std::string_view::npos || dot < start ? path : path.substr(0, dot));
}

}  // namespace engine
