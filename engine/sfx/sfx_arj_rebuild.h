#pragma once
#include <cstdint>

#include "engine/core/byte_source.h"
#include "engine/sfx/sfx_convert.h"

namespace engine {

// Writes the ARJ archive whose main header lies at or shortly after `start` as a plain archive:
// a main header without comment, extended headers or security envelope (flags 0x10), every
// entry as it stands, then the end mark. Every header must pass its CRC and every entry must
// be there in full.
SfxStatus RebuildArjArchive(ByteSource& in, int64_t start, SfxOutput& out);

// The end-of-archive header: the id and a basic header size of 0.
SfxStatus WriteArjEndMark(SfxOutput& out);

}  // namespace engine
