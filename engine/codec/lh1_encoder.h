#pragma once
#include "engine/core/entry_io.h"

namespace engine {

// -lh1- encoder (LHarc): LZ77 over a 4 KB window, matches of 3 to 60 bytes, symbols coded with
// the adaptive Huffman tree and positions with the fixed position code. Matches never reach
// before the first input byte, so decoders that do not preset their window read it too.
// An empty input gives no bytes.
void EncodeLh1(EntryInput& in, EntryOutput& out);

}  // namespace engine
