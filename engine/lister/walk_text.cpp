/*
 * Reads zero-terminated texts out of the walked archive and joins a stored folder with a name into
 * one stored path.
 */
#include "engine/lister/walk_text.h"

#include <algorithm>

namespace engine {

// Up to maxLength + 1 bytes are read, or fewer when the file ends first. With maxLength 4, five
// bytes and no zero mean a damaged header. Three bytes left and no zero mean a truncated file.
std::string ReadTerminatedText(TArcLister& L, int64_t pos, size_t maxLength, int64_t& after) {
  const int64_t available = std::max<int64_t>(0, L.ArchiveSize - pos);
  const size_t want = static_cast<size_t>(std::min<int64_t>(available, static_cast<int64_t>(maxLength) + 1));
  std::string buf(want, '\0');
  if (want == 0 || !L.TryReadAt(pos, buf.data(), want)) L.Fail(msg::ReadError);
  const size_t end = buf.find('\0');
  if (end == std::string::npos) L.Fail(want <= maxLength ? msg::ReadError : msg::BadFileHeader);
  buf.resize(end);
  // For example, "ab" at pos 100 gives end 2 and after 103, just past the terminator.
  after = pos + static_cast<int64_t>(end) + 1;
  return buf;
}

// A folder ending in "\" or "/" gets no second separator, and an empty folder leaves the name
// alone.
std::string JoinStoredPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return (last == '\\' || last == '/') ? folder + name : folder + "\\" + name;
}

}  // namespace engine
