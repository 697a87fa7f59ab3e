#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/entry_io.h"

namespace engine {

// Texts the explode decoder reports before it gives up on a tree or a code (shown as warning
// boxes by the caller; the entry then fails with the E_RAISE that follows).
using ExplodeWarning = std::function<void(const std::string& text)>;

// ZIP method 6 (imploded). gpFlags is the entry's general-purpose flag: bit 1 selects the
// 8192-byte window (else 4096), bit 2 the literal tree and a minimum match of 3 (else raw
// literals and a minimum of 2). Decodes exactly uncompressedSize bytes (a last match running past
// it is cut). Throws E_RAISE(BadBlock) for a tree that is too large or ambiguous, a code that
// leads nowhere, and input that ends early; `warn` (optional) gets the warning text first.
void Explode(EntryInput& in, EntryOutput& out, uint64_t uncompressedSize, uint16_t gpFlags,
             const ExplodeWarning& warn = {});

}  // namespace engine
