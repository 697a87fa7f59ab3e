/*
 * Copies a byte range of the input to an SfxOutput in blocks of at most 32 KiB, stopping at the
 * first empty read or failed write.
 */
#include "engine/sfx/sfx_copy.h"

#include <algorithm>
#include <vector>

namespace engine {

SfxStatus CopySfxRange(ByteSource& in, int64_t from, uint64_t n, SfxOutput& out) {
  constexpr size_t kBlock = 32768;
  // The whole range must lie inside the input; n of zero writes nothing and returns Converted.
  if (from < 0 || from > in.Size() || n > static_cast<uint64_t>(in.Size() - from)) return SfxStatus::BadArchive;
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<uint64_t>(n, kBlock)));
  while (n > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(n, kBlock));
    const size_t got = in.ReadAt(from, buf.data(), want);
    if (got == 0) return SfxStatus::BadArchive;  // the file shrank under us
    if (!out.Write(buf.data(), got)) return SfxStatus::OutputError;
    from += static_cast<int64_t>(got);
    n -= got;
  }
  return SfxStatus::Converted;
}

}  // namespace engine
