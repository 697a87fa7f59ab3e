#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>

#include "engine/core/byte_source.h"
#include "engine/core/entry_io.h"

namespace engine {

// The packed bytes of one entry: a window of the archive file, read as it stands. A window that
// reaches past the end of the file just ends early.
class ArchiveRangeInput : public EntryInput {
 public:
  ArchiveRangeInput(ByteSource& archive, int64_t start, uint64_t length)
      : archive_(archive), pos_(start), left_(length) {}

  size_t Read(uint8_t* dst, size_t n) override {
    size_t want = static_cast<size_t>(std::min<uint64_t>(n, left_));
    size_t got = want ? archive_.ReadAt(pos_, dst, want) : 0;
    pos_ += static_cast<int64_t>(got);
    left_ = got < want ? 0 : left_ - got;
    consumed_ += got;
    if (OnRead && got) OnRead(consumed_);
    return got;
  }
  uint64_t Consumed() const { return consumed_; }
  // Called after every read with the number of packed bytes consumed so far.
  std::function<void(uint64_t)> OnRead;

 private:
  ByteSource& archive_;
  int64_t pos_;
  uint64_t left_;
  uint64_t consumed_ = 0;
};

}  // namespace engine
