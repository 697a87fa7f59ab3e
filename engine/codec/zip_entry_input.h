#pragma once
#include <cstdint>

#include "engine/codec/zip_crypt.h"
#include "engine/core/archive_range_input.h"

namespace engine {

// The packed bytes of one ZIP entry: a window of the archive file, decrypted on the fly when
// the entry is encrypted (keys already past the 12-byte encryption header).
class ZipEntryInput : public ArchiveRangeInput {
 public:
  ZipEntryInput(ByteSource& archive, int64_t start, uint64_t length, ZipKeys* keys = nullptr)
      : ArchiveRangeInput(archive, start, length), keys_(keys) {}

  size_t Read(uint8_t* dst, size_t n) override {
    const size_t got = ArchiveRangeInput::Read(dst, n);
    if (keys_) keys_->DecryptBuffer(dst, got);
    return got;
  }

 private:
  ZipKeys* keys_;
};

}  // namespace engine
