#pragma once
// Setting a file's permission bits where the file system may keep none. FAT (vfat, fusefat),
// some FUSE and network mounts answer chmod with ENOSYS, EPERM or EOPNOTSUPP: the file keeps the
// mode the mount gives every file, and its data is as good as anywhere, so such an answer is no
// failure of the write (unzip, 7-Zip and jlha keep the file too). Every writer sets modes here.
#include <sys/types.h>

namespace engine {

// Whether `err` from chmod/fchmod says the file system keeps no modes, rather than that this
// file's mode could not be changed.
bool ModesNotKept(int err);

// fchmod(fd, mode), where a file system that keeps no modes is success. False, errno set, for
// any other failure.
bool ApplyModeIfKept(int fd, mode_t mode);
// The same by path (chmod, following links).
bool ApplyModeIfKept(const char* path, mode_t mode);

}  // namespace engine
