#pragma once
#include <cstdint>

#include "engine/codec/entry_io.h"
#include "engine/messages.h"

namespace engine {

// An output that keeps nothing but the CRC-32 and the count, with the same size limit as an
// output file: testing an archive runs the decoders exactly as extracting does.
class DiscardOutput : public EntryOutput {
 public:
  void SetLimit(uint64_t limit, int errorId = msg::BadBlock) {
    limit_ = limit;
    limitError_ = errorId;
  }
  void Write(const uint8_t* src, size_t n) override;
  uint32_t Crc() const { return ~crc_; }
  uint64_t BytesWritten() const { return written_; }

 private:
  uint32_t crc_ = 0xFFFFFFFFu;
  uint64_t written_ = 0;
  uint64_t limit_ = UINT64_MAX;
  int limitError_ = msg::BadBlock;
};

}  // namespace engine
