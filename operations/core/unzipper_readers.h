#pragma once
// The engine's reader for each archive type, and how the controller drives it.
#include <memory>

#include "engine/arc_type.h"
#include "engine/core/components.h"

struct ReaderChoice {
    std::unique_ptr<engine::TUnBase> reader;  // none: the type extracts nothing
    bool progress = true;                     // the reader reports progress (ZOO does not)
    bool resetPerSpec = true;                 // the bar starts again for every mask (not BH)
};

// The reader of an archive type, tried in the order ZIP, GZIP, ARC, TAR, BH, ZOO, ARJ, LHA.
ReaderChoice ChooseReader(engine::TArcType type);
