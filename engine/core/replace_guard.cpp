/*
 * Keeps one process-wide record, behind a mutex, of a guarded target and the stamp last seen for
 * it. The constructor sets it and the destructor clears it, so a second guard overwrites the
 * first. ReplaceAllowed compares the target's current stamp with the record, and ReplaceDone
 * refreshes it.
 */
#include "engine/core/replace_guard.h"

#include <mutex>
#include <optional>

namespace engine {

namespace {

struct Guarded {
  std::string target;
  FileStamp read;
};

std::mutex& GuardLock() {
  static std::mutex m;
  return m;
}

std::optional<Guarded>& Current() {
  static std::optional<Guarded> current;
  return current;
}

}  // namespace

ReplaceGuard::ReplaceGuard(const std::string& target, const FileStamp& read) {
  std::lock_guard<std::mutex> hold(GuardLock());
  Current() = Guarded{target, read};
}

ReplaceGuard::~ReplaceGuard() {
  std::lock_guard<std::mutex> hold(GuardLock());
  Current().reset();
}

bool ReplaceAllowed(const std::string& target) {
  std::lock_guard<std::mutex> hold(GuardLock());
  // With no guard, or another path, any replace passes.
  return !Current() || Current()->target != target || StampOf(target) == Current()->read;
}

void ReplaceDone(const std::string& target) {
  std::lock_guard<std::mutex> hold(GuardLock());
  // Follows the new file, so the next replace in the run is not refused.
  if (Current() && Current()->target == target) Current()->read = StampOf(target);
}

}  // namespace engine
