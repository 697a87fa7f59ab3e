#include "engine/core/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/core/replace_guard.h"

namespace engine {

std::string CreateUniqueFile(FileStream& stream, const std::string& folder, const std::string& stem,
                             const std::string& suffix, mode_t mode) {
  std::string path = folder + stem + suffix;
  if (stream.CreateNew(path, mode)) return path;
  if (errno != EEXIST) return {};
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tag;
    for (int i = 0; i < 6; ++i) tag += kChars[pick() % (sizeof kChars - 1)];
    path = folder + stem + "." + tag + suffix;
    if (stream.CreateNew(path, mode)) return path;
    if (errno != EEXIST) return {};
  }
  return {};
}

int RenameInFolder(int folder, const std::string& from, const std::string& to) {
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

bool ReplaceByRename(const std::string& target, const std::string& source) {
  // A job's archive that someone else replaced since the job read it stays theirs.
  if (!ReplaceAllowed(target)) return false;
  const int err = RenameInFolder(AT_FDCWD, source, target);
  if (err == 0) {
    ReplaceDone(target);
    return true;
  }
  if (err != EXDEV) return false;
  // Different file systems: copy beside the target first, then rename there.
  FileStream in, out;
  if (!in.OpenRead(source)) return false;
  std::string name = NameOf(target);
  std::string temp = CreateUniqueFile(out, FolderOf(target), name, ".tmp", 0600);
  if (temp.empty()) return false;
  try {
    std::vector<char> buf(64 * 1024);
    while (size_t n = in.Read(buf.data(), buf.size())) out.Write(buf.data(), n);
    struct stat st;
    if (::stat(source.c_str(), &st) == 0) ::fchmod(out.Descriptor(), st.st_mode & 07777);
    out.Close();
  } catch (...) {
    out.Discard();
    ::unlink(temp.c_str());
    return false;
  }
  if (RenameInFolder(AT_FDCWD, temp, target) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  ::unlink(source.c_str());
  ReplaceDone(target);
  return true;
}

}  // namespace engine
