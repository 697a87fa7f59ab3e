#pragma once
// Runs a piece of a test in a child process with a mount namespace of its own: the mounts it
// makes (a read-only bind mount, a tmpfs) bind the child only and go with it, and the test
// process keeps its namespace for the tests after it. Where the tests do not run as root, a user
// namespace of the child's own lets it mount. The piece checks with EXPECT/ASSERT: the child
// prints its failures and ends with status 1; 2 and 3 mean no namespace could be made.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace test_support {

namespace detail {
inline bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}
}  // namespace detail

inline int RunInOwnMountNamespace(const std::function<void()>& piece) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0) {
      // Not root: the same user as root of a user namespace of its own.
      const uid_t uid = getuid();
      const gid_t gid = getgid();
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(2);
      detail::WriteProcFile("/proc/self/setgroups", "deny");
      if (!detail::WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !detail::WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        _exit(2);
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(3);
    piece();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support
