#pragma once
// The format table: one row per archive type, naming how detection knows it, the walker that
// lists it, the extractor that reads it and the extractor class that admits it (the row type is
// engine/core/format_rows.h). Adding a type: its format module (engine/formats/X), its walker
// (engine/lister/walk_X.cpp), its signature test (engine/detect/signatures.*), a value of
// TArcType with its name (engine/arc_type.*), and one row here.
#include <memory>

#include "engine/arc_type.h"
#include "engine/core/components.h"
#include "engine/core/format_rows.h"

namespace engine {

// The engine's extractor for a detected type (plain or inside a program); none for the types
// that are only listed (CAB, HA, PAK, RAR) and for NA, FileError and Unknown.
std::unique_ptr<TUnBase> MakeExtractorFor(TArcType type);

}  // namespace engine
