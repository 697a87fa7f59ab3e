/*
 * Counts and checksums bytes up to the limit, keeping the part within it before raising the limit
 * error.
 */
#include "engine/zip/discard_output.h"

#include "engine/crc.h"

namespace engine {

void DiscardOutput::Write(const uint8_t* src, size_t n) {
  bool over = n > limit_ - written_;
  if (over) n = static_cast<size_t>(limit_ - written_);
  Crc32Buffer(src, static_cast<ptrdiff_t>(n), crc_);
  written_ += n;
  if (over) throw E_RAISE(limitError_);
}

}  // namespace engine
