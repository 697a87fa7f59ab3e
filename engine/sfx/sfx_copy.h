#pragma once
#include <cstdint>

#include "engine/core/byte_source.h"
#include "engine/sfx/sfx_convert.h"

namespace engine {

// Copies n bytes from `from` in blocks. Converted when all came and went out; BadArchive when
// the input ends first; OutputError when the output fails.
SfxStatus CopySfxRange(ByteSource& in, int64_t from, uint64_t n, SfxOutput& out);

// Writes a record that the caller has rewritten.
inline SfxStatus WriteSfxRecord(SfxOutput& out, const uint8_t* p, size_t n) {
  return out.Write(p, n) ? SfxStatus::Converted : SfxStatus::OutputError;
}

}  // namespace engine
