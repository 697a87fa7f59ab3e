#pragma once
#include <cstdint>
#include <span>

#include "engine/codec/method_table.h"

namespace engine {

// The ARC methods the extractor decodes (1 to 9). Each produces at most the request's
// unpacked size.
std::span<const MethodEntry> ArcMethods();

// Decodes one entry's data by its method (E_RAISE(25200) for a method outside the table).
void ArcDecode(uint8_t method, EntryInput& in, EntryOutput& out, uint64_t unpackedSize);

}  // namespace engine
