/*
 * Compares the device and inode numbers from stat; if either stat fails, the result is false.
 */
#include "engine/core/file_identity.h"

#include <sys/stat.h>

namespace engine {

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace engine
