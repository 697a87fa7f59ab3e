#pragma once
#include "engine/codec/arc_output.h"
#include "engine/core/entry_io.h"

namespace engine {

// ARC methods 8 (crunched, 12-bit codes, led by a byte holding 12) and 9 (squashed, 13-bit
// codes, no such byte): the block-mode LZW of the Unix compress utility. Codes grow from 9 bits
// to maxBits and are read in groups of 8; code 256 clears the table. Decodes until the input
// ends or the output is full. Throws E_RAISE(IncorrectBits) when the leading byte is not 12,
// E_RAISE(InvalidCode) for a first code that is no byte or a code beyond the table,
// E_RAISE(StackOverflow) when a string chain loops.
void ArcUnLzw(EntryInput& in, ArcOutput& out, unsigned maxBits, bool leadingBitsByte);

}  // namespace engine
