#pragma once
#include "engine/codec/arc_output.h"
#include "engine/core/entry_io.h"

namespace engine {

// How crunched ARC entries place strings in their table: methods 5 and 6 use the old
// (mid-square) hash, method 7 the new (multiplicative) one.
enum class CrunchHash { Old, New };

// ARC methods 5 to 7 (crunched): LZW with fixed 12-bit codes naming slots of a 4096-entry
// hashed string table. Decodes until the input ends or the output is full. Throws
// E_RAISE(InvalidCode) when the first code names no single byte, E_RAISE(StackOverflow) when a
// string chain loops or grows past the table.
void ArcUncrunch(EntryInput& in, ArcOutput& out, CrunchHash hash);

// Slot a crunched string (predecessor code, following byte) hashes to; shared with the tests'
// encoder so both place strings alike.
unsigned CrunchHashSlot(CrunchHash hash, unsigned predecessor, unsigned byte);

}  // namespace engine
