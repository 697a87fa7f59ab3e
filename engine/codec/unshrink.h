#pragma once
#include <cstdint>

#include "engine/core/entry_io.h"

namespace engine {

// ZIP method 1 (shrunk): LZW with 9 to 13 bit codes and partial clearing. Decodes until the input
// ends or uncompressedSize bytes are out. Throws E_RAISE with BadBlock (missing first code, bad
// control code), InvalidCode (code widened past 13 bits, broken code chain) or StackOverflow
// (looping chain); the bytes decoded before a failure are written first.
void Unshrink(EntryInput& in, EntryOutput& out, uint64_t uncompressedSize);

}  // namespace engine
