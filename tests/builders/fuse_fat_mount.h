#pragma once
// File systems that keep no file modes, mounted through FUSE in a test's own folder, for the
// writers and extractors that must keep the data where a mode cannot be set. The mount goes when
// the object does, a failed ASSERT included.
//
// FuseFatMount: a small FAT image mounted read-write by fusefat, as a FAT stick is: chmod and
// fchmod answer ENOSYS, no anonymous file can be made (O_TMPFILE answers EOPNOTSUPP), no hard
// link either, and renameat2's flags are refused. fusefat's writing is experimental, though: a
// write into a file's last cluster that stops short of its end makes the next write that
// extends the file fail with EPERM (Info-ZIP's zip fails there for that reason, and so do our
// ZIP and LHA writers, which patch an entry's header after its data); sequential writers
// (extraction, copies) and the BH writer work there.
//
// ModeRefusingMount: a folder of the test's mounted again by bindfs, with chmod and chown refused
// (EPERM, as vfat answers) and no anonymous files (FUSE offers none), where every writer's
// pattern of writes works.
//
// Missing tools (fusefat, mkfs.vfat from dosfstools, bindfs; scripts/setup-deps.sh installs
// them) or a mount that cannot be made throw: the test fails, it never passes by skipping. So
// does a mount that keeps modes after all, since a test on it would prove nothing.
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

class ModelessMount {
 public:
  ~ModelessMount() { Unmount(); }
  ModelessMount(const ModelessMount&) = delete;
  ModelessMount& operator=(const ModelessMount&) = delete;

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

 protected:
  // The mount point is `folder`/`name`; the tools' messages go to `folder`/`name`.log.
  ModelessMount(const std::filesystem::path& folder, const std::string& name)
      : mountPoint_(folder / name), log_((folder / (name + ".log")).string()) {
    std::filesystem::create_directories(mountPoint_);
  }

  // Runs a tool that makes or mounts the file system; its output goes to the log file, since a
  // pipe would be held open by the daemon it becomes.
  void Run(const std::string& command, const std::string& failure) {
    if (RunShell(command + " >" + Quote(log_) + " 2>&1 </dev/null") != 0) {
      std::ifstream in(log_);
      std::stringstream text;
      text << in.rdbuf();
      throw std::runtime_error(failure + ": " + text.str());
    }
  }

  // After the mount command: checks that a file on the mount refuses a new mode.
  void Mounted() {
    mounted_ = true;
    const std::string reason = WhyModesAreKept();
    if (!reason.empty()) {
      Unmount();
      throw std::runtime_error(reason);
    }
  }

  std::filesystem::path mountPoint_;

 private:
  std::string WhyModesAreKept() const {
    const std::string probe = (mountPoint_ / "probe").string();
    const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return std::string("the mount takes no new file: ") + std::strerror(errno);
    struct stat st;
    const bool kept = ::fstat(fd, &st) == 0 && ::fchmod(fd, (st.st_mode & 0777) ^ 0044) == 0;
    const int err = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (kept) return "the mount keeps file modes: the case would prove nothing";
    if (err != ENOSYS && err != EPERM && err != EOPNOTSUPP)
      return std::string("the mount refuses a mode with an unexpected error: ") + std::strerror(err);
    return {};
  }

  std::string log_;
  bool mounted_ = false;
};

class FuseFatMount : public ModelessMount {
 public:
  // Makes `folder`/fat.img (`kilobytes` large) and mounts it at `folder`/fat.
  explicit FuseFatMount(const std::filesystem::path& folder, int kilobytes = 16384) : ModelessMount(folder, "fat") {
    const std::string image = (folder / "fat.img").string();
    Run("mkfs.vfat -C " + Quote(image) + " " + std::to_string(kilobytes),
        "mkfs.vfat (dosfstools) could not make a FAT image");
    Run("fusefat -o rw+ " + Quote(image) + " " + Quote(mountPoint_.string()),
        "fusefat could not mount a FAT image read-write");
    Mounted();
  }
};

class ModeRefusingMount : public ModelessMount {
 public:
  // Mounts `folder`/base (made here) again at `folder`/modeless.
  explicit ModeRefusingMount(const std::filesystem::path& folder) : ModelessMount(folder, "modeless") {
    const std::string base = (folder / "base").string();
    std::filesystem::create_directories(base);
    Run("bindfs --chmod-deny --chown-deny --chgrp-deny " + Quote(base) + " " + Quote(mountPoint_.string()),
        "bindfs could not mount a folder that refuses modes");
    Mounted();
  }
};

}  // namespace test_support
