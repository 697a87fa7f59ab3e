#pragma once
#include <cstdint>
#include <string>

#include "engine/lister/arc_lister.h"

namespace engine {

// A zero-terminated text of at most maxLength bytes at pos of the walked file. `after` is the
// position behind its terminator. The file ending first is a truncated archive (25135); no
// terminator within maxLength bytes is a damaged header (25108).
std::string ReadTerminatedText(TArcLister& L, int64_t pos, size_t maxLength, int64_t& after);

// Joins a stored folder and name with one "\" between them.
std::string JoinStoredPath(const std::string& folder, const std::string& name);

}  // namespace engine
