#pragma once
// The engine's reader for each archive type. Formats join here as their extractors exist.
#include <memory>

#include "engine/arc_type.h"
#include "engine/core/components.h"

// The reader of an archive type, or none for a type without one.
std::unique_ptr<engine::TUnBase> MakeReader(engine::TArcType type);

// The ZOO reader reports no progress.
bool ReaderHasProgress(engine::TArcType type);
