#include "engine/formats/zip/zip_entry_input.h"

#include <algorithm>

namespace engine {

size_t ZipEntryInput::Read(uint8_t* dst, size_t n) {
  n = static_cast<size_t>(std::min<uint64_t>(n, left_));
  if (n == 0) return 0;
  size_t got = archive_.ReadAt(pos_, dst, n);
  if (got == 0) {
    left_ = 0;  // the archive ends early: the entry is short
    return 0;
  }
  if (keys_) keys_->DecryptBuffer(dst, got);
  pos_ += static_cast<int64_t>(got);
  left_ -= got;
  consumed_ += got;
  if (OnRead) OnRead(consumed_);
  return got;
}

}  // namespace engine
