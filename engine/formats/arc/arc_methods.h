#pragma once
#include <cstdint>

#include "engine/codec/entry_io.h"

namespace engine {

// True for the methods ArcDecode takes (1 to 9).
bool ArcMethodSupported(uint8_t method);

// Decodes one entry's data by its method into out, producing at most unpackedSize bytes.
// The decoders' E_RAISE errors pass through; the bytes decoded before a failure are written.
void ArcDecode(uint8_t method, EntryInput& in, EntryOutput& out, uint64_t unpackedSize);

}  // namespace engine
