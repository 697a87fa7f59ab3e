/*
 * Turns stat results into FileStamps, either by path with links followed or by a name inside an
 * open folder.
 */
#include "engine/core/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace engine {

FileStamp StampOfStat(const struct stat& st) {
  // Seconds and nanoseconds fold into one count, so 5 s and 200 ns give 5000000200.
  return {true, st.st_dev, st.st_ino, st.st_size,
          static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

FileStamp StampOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  return StampOfStat(st);
}

FileStamp StampAt(int dir, const std::string& name) {
  struct stat st;
  if (::fstatat(dir, name.c_str(), &st, 0) != 0) return {};
  return StampOfStat(st);
}

}  // namespace engine
