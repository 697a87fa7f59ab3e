/*
 * ENOSYS, EPERM or EOPNOTSUPP from fchmod or chmod count as success.
 */
#include "engine/core/file_mode.h"

#include <sys/stat.h>

#include <cerrno>

namespace engine {

bool ModesNotKept(int err) { return err == ENOSYS || err == EPERM || err == EOPNOTSUPP; }

// errno is read at once, before any other call can change it.
bool ApplyModeIfKept(int fd, mode_t mode) { return ::fchmod(fd, mode) == 0 || ModesNotKept(errno); }

bool ApplyModeIfKept(const char* path, mode_t mode) { return ::chmod(path, mode) == 0 || ModesNotKept(errno); }

}  // namespace engine
