#pragma once
// Runs a piece of a test in a child process with a mount namespace of its own: the mounts it
// makes (a read-only bind mount, a tmpfs) bind the child only and go with it, and the test
// process keeps its namespace for the tests after it. Where the tests do not run as root, a user
// namespace of the child's own lets it mount. The piece checks with EXPECT/ASSERT: the child
// prints its failures and ends with status 1; 2 and 3 mean no namespace could be made.
//
// The child is the test binary started again for this one test, not a fork: the test process
// has threads (Qt's, the sanitizers'), and a forked copy can wait for ever on a lock one of them
// held. The new process enters its namespace before main, while it has one thread (a user
// namespace needs that), and runs the piece in place.
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

namespace detail {
inline constexpr const char* kOwnNamespaceVariable = "PARCELON_TEST_OWN_MOUNT_NAMESPACE";

inline bool WriteProcFile(const char* path, const std::string& text) {
  FILE* f = std::fopen(path, "w");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// In the child started by RunInOwnMountNamespace: the namespace, made before main.
inline bool EnterOwnNamespaceIfAsked() {
  if (!std::getenv(kOwnNamespaceVariable)) return false;
  if (unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(2);
    WriteProcFile("/proc/self/setgroups", "deny");
    if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      _exit(2);
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(3);
  return true;
}

inline const bool kInOwnNamespace = EnterOwnNamespaceIfAsked();
}  // namespace detail

inline int RunInOwnMountNamespace(const std::function<void()>& piece) {
  if (detail::kInOwnNamespace) {
    piece();
    return ::testing::Test::HasFailure() ? 1 : 0;
  }
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::string self = "/proc/self/exe";
  std::vector<char*> argv{self.data(), const_cast<char*>(filter.c_str()), nullptr};
  std::string mark = std::string(detail::kOwnNamespaceVariable) + "=1";
  std::vector<char*> envp;
  // The child runs this one case; the sharding of a part run (tests/run_test_part.sh) would
  // leave it none.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "GTEST_SHARD_INDEX=", 18) != 0 && std::strncmp(*e, "GTEST_TOTAL_SHARDS=", 19) != 0)
      envp.push_back(*e);
  envp.push_back(mark.data());
  envp.push_back(nullptr);
  // An earlier test may have left this process in a folder that is gone since.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  char here[4096];
  if (!getcwd(here, sizeof here)) posix_spawn_file_actions_addchdir_np(&actions, "/");
  std::fflush(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Mounts made by a piece, undone when it ends, also by a failed ASSERT. The child runs the whole
// test, so after the piece its fixture removes its own folder; a read-only bind mount or a tmpfs
// still in that folder would keep the removal from finishing and leave the folder in $TMPDIR.
class PieceMounts {
 public:
  PieceMounts() = default;
  PieceMounts(const PieceMounts&) = delete;
  PieceMounts& operator=(const PieceMounts&) = delete;
  ~PieceMounts() {
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
  }

  // mount(2), its result; a new mount (not a remount) is detached at the end.
  int Mount(const char* source, const char* target, const char* type, unsigned long flags,
            const void* data = nullptr) {
    const int result = mount(source, target, type, flags, data);
    if (result == 0 && !(flags & MS_REMOUNT)) targets_.emplace_back(target);
    return result;
  }

 private:
  std::vector<std::string> targets_;
};

}  // namespace test_support
