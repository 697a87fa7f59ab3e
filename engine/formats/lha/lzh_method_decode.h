#pragma once
#include <cstdint>

#include "engine/core/entry_io.h"

namespace engine {

// Decodes an -lh1- (lh1 true) or -lh5- stream into exactly originalSize bytes with the engine's
// LZH decoders; a broken code table raises ELZHBadDecodeTable.
void DecodeLzhMethod(bool lh1, EntryInput& in, EntryOutput& out, uint64_t originalSize);

}  // namespace engine
