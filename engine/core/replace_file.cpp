#include "engine/core/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstdio>
#include <random>
#include <vector>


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
  const int err = RenameInFolder(AT_FDCWD, source, target);
  if (err == 0) return true;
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
  return true;
}

namespace {

std::atomic<bool> g_flagsRefused{false};

bool Refused(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP; }

// renameat2 with flags, or EINVAL as a file system without them answers.
int Rename2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  if (g_flagsRefused) {
    errno = EINVAL;
    return -1;
  }
  return ::renameat2(fromDir, from, toDir, to, flags);
}

}  // namespace

void SetRenameFlagsRefusedForTest(bool refused) { g_flagsRefused = refused; }

std::string MakerTaggedName(std::string_view prefix) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::minstd_rand gen{std::random_device{}()};
  std::string s(prefix);
  s += std::to_string(::getpid());
  s += '-';
  for (int i = 0; i < 8; ++i) s += kChars[gen() % (sizeof kChars - 1)];
  return s;
}

int PublishNamed(int fromDir, const std::string& from, int toDir, const std::string& to, const FileStamp& expected,
                 bool* oldAtFrom, bool keepOld) {
  *oldAtFrom = false;
  if (!expected.exists) {
    if (Rename2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    if (!Refused(err)) return err;
    // No such rename on this file system: the name must be free right before the rename.
    if (StampAt(toDir, to).exists) return EEXIST;
    struct stat st;
    if (::fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0 ? 0 : errno;
  }
  if (StampAt(toDir, to) != expected) return EBUSY;
  if (Rename2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_EXCHANGE) == 0) {
    *oldAtFrom = true;
    if (StampAt(fromDir, from) == expected) return 0;
    // Someone put a file at the name between the look and the exchange: it gets its name back.
    if (Rename2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_EXCHANGE) == 0) *oldAtFrom = false;
    return EBUSY;
  }
  const int err = errno;
  if (!Refused(err)) return err;
  if (keepOld) return ENOTSUP;
  // No exchange on this file system: the stamp is compared right before the rename.
  if (StampAt(toDir, to) != expected) return EBUSY;
  return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0 ? 0 : errno;
}

int RemoveIfStamp(const std::string& path, const FileStamp& expected) {
  if (!expected.exists || StampOf(path) != expected) return EBUSY;
  const std::string folder = FolderOf(path);
  const std::string aside = folder + MakerTaggedName(".parcelon-tmp-");
  if (Rename2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
    const int err = errno;
    if (!Refused(err)) return err;
    // No such rename here: the look right before the removal has to do.
    return StampOf(path) == expected && ::unlink(path.c_str()) == 0 ? 0 : EBUSY;
  }
  if (StampOf(aside) == expected) return ::unlink(aside.c_str()) == 0 ? 0 : errno;
  // Another file: it goes back to its name.
  Rename2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  return EBUSY;
}

}  // namespace engine
