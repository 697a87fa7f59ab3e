#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/codec/entry_io.h"
#include "engine/messages.h"

namespace engine {

enum class CrcKind { None, Crc32, Crc16 };

// The output file of one entry. Bytes go to a temporary file in the target folder, which is
// renamed over the real name only by Commit, so a failed or refused entry never truncates an
// existing file. The running CRC and a size limit (the entry's declared size) are kept here
// so every decoder gets them for free.
class OutputFile : public EntryOutput {
 public:
  OutputFile() = default;
  ~OutputFile() override { Abort(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates missing folders and the temporary file for `path`; false when that fails.
  bool Create(const std::string& path);
  // Crc32 starts at all ones and is inverted by Crc(); Crc16 starts at 0.
  void SetCrc(CrcKind kind) { crcKind_ = kind; crc_ = kind == CrcKind::Crc32 ? 0xFFFFFFFFu : 0; }
  // Writing more than `limit` bytes raises E_RAISE(errorId) and keeps nothing past the limit.
  void SetLimit(uint64_t limit, int errorId = msg::BadBlock) { limit_ = limit; limitError_ = errorId; }
  // Called after every write with the number of bytes written so far.
  std::function<void(uint64_t)> OnWritten;

  void Write(const uint8_t* src, size_t n) override;  // E_RAISE(25114) when the disk refuses
  uint32_t Crc() const { return crcKind_ == CrcKind::Crc32 ? ~crc_ : crc_; }
  uint64_t BytesWritten() const { return written_; }
  const std::string& Path() const { return path_; }

  // Flushes, sets the time (seconds since 1970, UTC) and mode when given, and renames into
  // place. False when any step fails; the temporary file is then removed.
  bool Commit(std::optional<int64_t> mtime = std::nullopt, std::optional<mode_t> mode = std::nullopt);
  // Drops the temporary file (no-op when nothing is open).
  void Abort();

 private:
  bool Flush();
  int fd_ = -1;
  std::string path_, temp_;
  std::vector<uint8_t> buf_;
  size_t used_ = 0;
  uint64_t written_ = 0;
  uint64_t limit_ = UINT64_MAX;
  int limitError_ = msg::BadBlock;
  CrcKind crcKind_ = CrcKind::None;
  uint32_t crc_ = 0;
};

}  // namespace engine
