#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/file_stream.h"

namespace engine {

// Where a converted archive goes. Writes report failure instead of raising, so a conversion
// can stop at the first one and leave nothing behind.
class SfxOutput {
 public:
  virtual ~SfxOutput() = default;
  virtual bool Write(const uint8_t* src, size_t n) = 0;
  uint64_t Written() const { return written_; }

 protected:
  uint64_t written_ = 0;
};

// Keeps the bytes in memory (tests and fuzzing).
class SfxMemoryOutput final : public SfxOutput {
 public:
  bool Write(const uint8_t* src, size_t n) override;
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A temporary file beside the target, put in its place by Commit only (through the writers'
// replace-by-rename): the target is either what it was before or the complete new archive,
// never a half-written one.
class SfxFileOutput final : public SfxOutput {
 public:
  SfxFileOutput() = default;
  ~SfxFileOutput() override { Discard(); }
  SfxFileOutput(const SfxFileOutput&) = delete;
  SfxFileOutput& operator=(const SfxFileOutput&) = delete;

  // Creates the temporary file in the target's folder; false when it cannot be made.
  bool Open(const std::string& target);
  bool Write(const uint8_t* src, size_t n) override;
  // Flushes to the disk, closes and renames onto the target; false (and nothing changed) on
  // failure.
  bool Commit();
  // Closes and removes the temporary file.
  void Discard();
  const std::string& TempName() const { return temp_; }

 private:
  FileStream file_;
  std::string target_, temp_;
};

}  // namespace engine
