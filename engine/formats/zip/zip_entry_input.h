#pragma once
#include <cstdint>
#include <functional>

#include "engine/codec/entry_io.h"
#include "engine/core/archive_input.h"
#include "engine/formats/zip/zip_crypt.h"

namespace engine {

// The packed bytes of one ZIP entry: a window of the archive file, decrypted on the fly when
// the entry is encrypted (keys already past the 12-byte encryption header).
class ZipEntryInput : public EntryInput {
 public:
  ZipEntryInput(ArchiveInput& archive, int64_t start, uint64_t length, ZipKeys* keys = nullptr)
      : archive_(archive), pos_(start), left_(length), keys_(keys) {}

  size_t Read(uint8_t* dst, size_t n) override;
  uint64_t Consumed() const { return consumed_; }
  // Called after every read with the number of packed bytes consumed so far.
  std::function<void(uint64_t)> OnRead;

 private:
  ArchiveInput& archive_;
  int64_t pos_;
  uint64_t left_;
  uint64_t consumed_ = 0;
  ZipKeys* keys_;
};

}  // namespace engine
