#pragma once
// A job's guard over the archive it rewrites in place: while a guard lives, ReplaceByRename puts
// a new file in place of its target only when the name still shows the file the job read, so a
// writer never replaces what someone else wrote there meanwhile (the rename then fails, and the
// writer reports a failed write). After each replace the guard follows the new file. One guard
// at a time, set by the job controller around a run.
#include <string>

#include "engine/core/file_stamp.h"

namespace engine {

class ReplaceGuard {
 public:
  ReplaceGuard(const std::string& target, const FileStamp& read);
  ~ReplaceGuard();
  ReplaceGuard(const ReplaceGuard&) = delete;
  ReplaceGuard& operator=(const ReplaceGuard&) = delete;
};

// For ReplaceByRename: whether `target` may be replaced now, and that it has been.
bool ReplaceAllowed(const std::string& target);
void ReplaceDone(const std::string& target);

}  // namespace engine
