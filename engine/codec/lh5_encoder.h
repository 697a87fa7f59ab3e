#pragma once
#include "engine/core/entry_io.h"

namespace engine {

// -lh5- encoder: LZ77 over an 8 KB dictionary (matches of 3 to 256 bytes) with one step of lazy
// evaluation, coded in blocks of static canonical Huffman codes in the published LHA layout.
// Reads the whole input and writes the packed stream, the last byte padded with zero bits; an
// empty input gives no bytes. Stops with whatever the input or output throws (cancel, budget).
void EncodeLh5(EntryInput& in, EntryOutput& out);

}  // namespace engine
