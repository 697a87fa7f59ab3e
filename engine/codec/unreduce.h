#pragma once
#include <cstdint>

#include "engine/core/entry_io.h"

namespace engine {

// ZIP methods 2 to 5 (reduced with compression factor 1 to 4): follower-set coded symbols
// expanded through the 144 (0x90) marker into a 4096-byte window. Ends when uncompressedSize bytes
// are out or the input runs out (a short entry is left to the CRC check). Throws E_RAISE(BadBlock)
// for a follower set longer than 32 bytes or an index past its set, and
// E_RAISE(UnsupportedMethod) for a factor outside 1..4.
void Unreduce(EntryInput& in, EntryOutput& out, uint64_t uncompressedSize, int factor);

}  // namespace engine
