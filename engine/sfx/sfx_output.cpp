#include "engine/sfx/sfx_output.h"

#include <unistd.h>

#include "engine/core/entry_sink.h"
#include "engine/core/file_errors.h"
#include "engine/core/replace_file.h"

namespace engine {

bool SfxMemoryOutput::Write(const uint8_t* src, size_t n) {
  bytes_.insert(bytes_.end(), src, src + n);
  written_ += n;
  return true;
}

bool SfxFileOutput::Open(const std::string& target) {
  Discard();
  target_ = target;
  written_ = 0;
  // Hidden beside the target, so the rename stays on one file system.
  temp_ = CreateUniqueFile(file_, FolderOf(target), "." + NameOf(target), ".tmp", 0666);
  return !temp_.empty();
}

bool SfxFileOutput::Write(const uint8_t* src, size_t n) {
  // A cancelled run stops at its next write and leaves nothing behind.
  if (!file_.IsOpen() || CancelRequested()) return false;
  try {
    file_.Write(src, n);
  } catch (const EWriteError&) {
    return false;
  }
  written_ += n;
  return true;
}

bool SfxFileOutput::Commit() {
  if (!file_.IsOpen()) return false;
  try {
    file_.Close();
  } catch (const EWriteError&) {
    Discard();
    return false;
  }
  // A stop asked for while the data went to disk still leaves the target as it was.
  if (CancelRequested() || !ReplaceByRename(target_, temp_)) {
    Discard();
    return false;
  }
  temp_.clear();
  return true;
}

void SfxFileOutput::Discard() {
  file_.Discard();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace engine
