#pragma once
#include <memory>

#include "engine/arc_type.h"
#include "engine/core/components.h"

namespace engine {

// The engine's extractor for a detected type (plain or inside a program); none for the types
// that are only listed (CAB, HA, PAK, RAR) and for NA, FileError and Unknown.
std::unique_ptr<TUnBase> MakeExtractorFor(TArcType type);

}  // namespace engine
