#pragma once
#include <cstdint>

#include "engine/core/entry_io.h"

namespace engine {

// ZOO's LZW method (method 1): codes of 9 to 13 bits, least significant bit first; code 256
// clears the table, code 257 ends the data, new strings from code 258 on.
//
// Decoding stops at the end code, when the input ends before a whole code (a stream without an
// end code), or once `limit` bytes are out (the entry's size; the rest is not decoded). A full
// table takes no more strings until the next clear. Throws E_RAISE(msg::InvalidCode) for a code
// beyond the next free one or a string code where a first byte must come; the bytes decoded
// before are written first. Whatever `in` or `out` throws passes through.
// Returns the number of bytes written.
uint64_t ZooLzwDecode(EntryInput& in, EntryOutput& out, uint64_t limit);

}  // namespace engine
