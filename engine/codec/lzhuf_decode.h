#pragma once
#include <cstdint>

#include "engine/core/entry_io.h"

namespace engine {

// LHarc's -lh1- method (LZHUF): LZ77 over a 4 KB window that starts as spaces, matches of 3 to
// 60 bytes, symbols coded with an adaptive Huffman tree and positions with a fixed code for their
// upper six bits. Produces exactly `originalSize` bytes (a match that would run past it is cut).
// Throws E_RAISE(msg::ReadError) when the compressed bytes end before that; whatever `in` or
// `out` throws passes through. The bytes decoded before a failure are written first.
void Lh1Decode(EntryInput& in, EntryOutput& out, uint64_t originalSize);

}  // namespace engine
