#pragma once
#include "engine/codec/arc_output.h"
#include "engine/core/entry_io.h"

namespace engine {

// ARC method 4 (squeezed): a Huffman tree of at most 256 nodes stored in front of the bits.
// Decodes until the end code, the end of the input or a full output. Throws
// E_RAISE(InvalidDecodeTree) for a node count outside 0..256, a tree cut short, or a child that
// names a node beyond the count or no byte.
void ArcUnsqueeze(EntryInput& in, ArcOutput& out);

}  // namespace engine
