#pragma once
// Runs a piece of a test in a child process that the permission bits bind even when the tests
// run as root (as they do in CI): the child gives up the capabilities that let root write into
// read-only folders and read or change files it does not own. Without this, a case about a
// refused permission cannot fail as root. The piece's result becomes the child's exit status.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace test_support {

inline int RunBoundByPermissions(const std::function<int()>& piece) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) _exit(120);
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
      data[0].effective &= ~(1u << cap);
      data[0].permitted &= ~(1u << cap);
      data[0].inheritable &= ~(1u << cap);
    }
    if (syscall(SYS_capset, &header, data) != 0) _exit(121);
    const int result = piece();
    std::fflush(nullptr);
    _exit(result);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support
