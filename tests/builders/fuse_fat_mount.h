#pragma once
// A small FAT file system mounted through FUSE (fusefat, read-write) in a test's own folder: the
// kind of mount where a file's mode cannot be set (chmod and fchmod answer ENOSYS), no anonymous
// file can be made (O_TMPFILE answers EOPNOTSUPP), no hard link either, and renameat2's flags are
// refused, as on a FAT stick mounted by a user's desktop. The image and the mount point lie in the
// folder given; the mount goes when the object does, a failed ASSERT included.
//
// Missing tools (fusefat, mkfs.vfat from dosfstools; scripts/setup-deps.sh installs them) or a
// mount that cannot be made throw: the test fails, it never passes by skipping. So does a mount
// that keeps modes after all, since a test on it would prove nothing.
#include <sys/mount.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/builders/shell.h"

namespace test_support {

class FuseFatMount {
 public:
  // Makes `folder`/fat.img (`kilobytes` large) and mounts it at `folder`/fat.
  explicit FuseFatMount(const std::filesystem::path& folder, int kilobytes = 16384)
      : image_(folder / "fat.img"), mountPoint_(folder / "fat") {
    const std::string log = (folder / "fusefat.log").string();
    std::filesystem::create_directories(mountPoint_);
    if (RunShell("mkfs.vfat -C " + Quote(image_.string()) + " " + std::to_string(kilobytes) + " >" +
                 Quote(log) + " 2>&1") != 0)
      throw std::runtime_error("mkfs.vfat (dosfstools) could not make a FAT image: " + Read(log));
    // The tool's output goes to a file: a pipe would be held open by the daemon it becomes.
    if (RunShell("fusefat -o rw+ " + Quote(image_.string()) + " " + Quote(mountPoint_.string()) + " >" +
                 Quote(log) + " 2>&1 </dev/null") != 0)
      throw std::runtime_error("fusefat could not mount a FAT image read-write: " + Read(log));
    mounted_ = true;
    const std::string reason = CheckModesRefused();
    if (!reason.empty()) {
      Unmount();
      throw std::runtime_error(reason);
    }
  }
  ~FuseFatMount() { Unmount(); }
  FuseFatMount(const FuseFatMount&) = delete;
  FuseFatMount& operator=(const FuseFatMount&) = delete;

  const std::filesystem::path& path() const { return mountPoint_; }
  std::string operator/(const std::string& name) const { return (mountPoint_ / name).string(); }

  // Unmounts now (done by the destructor otherwise); a second call does nothing.
  void Unmount() {
    if (!mounted_) return;
    mounted_ = false;
    const std::string target = mountPoint_.string();
    // The daemon ends once the mount is gone; a file still open in it lets only a lazy
    // unmount through.
    if (::geteuid() == 0) {
      if (::umount2(target.c_str(), 0) != 0) ::umount2(target.c_str(), MNT_DETACH);
    } else if (RunShell("fusermount -u " + Quote(target) + " 2>/dev/null") != 0) {
      RunShell("fusermount -u -z " + Quote(target) + " 2>/dev/null");
    }
  }

 private:
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Empty when a file on the mount refuses a new mode, as the tests need; else why not.
  std::string CheckModesRefused() const {
    const std::string probe = (mountPoint_ / "probe").string();
    const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return std::string("the FAT mount takes no new file: ") + std::strerror(errno);
    struct stat st;
    const bool kept = ::fstat(fd, &st) == 0 && ::fchmod(fd, (st.st_mode & 0777) ^ 0044) == 0;
    const int err = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (kept) return "the FAT mount keeps file modes: the case would prove nothing";
    if (err != ENOSYS && err != EPERM && err != EOPNOTSUPP)
      return std::string("the FAT mount refuses a mode with an unexpected error: ") + std::strerror(err);
    return {};
  }

  std::filesystem::path image_;
  std::filesystem::path mountPoint_;
  bool mounted_ = false;
};

}  // namespace test_support
