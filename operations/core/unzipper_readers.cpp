#include "operations/core/unzipper_readers.h"

#include "engine/format_table.h"
#include "operations/core/archive_formats.h"

ReaderChoice ChooseReader(engine::TArcType type)
{
    ReaderChoice c;
    // The engine's one extractor per type; how the controller drives it is in the type's row. A
    // self-extracting BH gets the BH reader too: left without one it would be offered for
    // extraction and then write nothing, without a word. HA and the listed-only types have none.
    c.reader = engine::MakeExtractorFor(type);
    c.progress = FormatRow(type).readerProgress;
    c.resetPerSpec = FormatRow(type).barPerMask;
    return c;
}
