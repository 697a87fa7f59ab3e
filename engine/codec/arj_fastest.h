#pragma once
#include <cstdint>

#include "engine/core/entry_io.h"

namespace engine {

// ARJ method 4 ("fastest"): LZ77 with unary-prefixed literal/length and pointer codes over a
// window of under 16 KB. Produces exactly uncompressedSize bytes (matches are cut at that size);
// a window position before the entry's first byte yields zeros. Throws E_RAISE(ReadError) when
// the compressed data runs out well before the output is complete; the bytes decoded before
// are written first.
void ArjDecodeFastest(EntryInput& in, EntryOutput& out, uint64_t uncompressedSize);

}  // namespace engine
