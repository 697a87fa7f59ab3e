#include "operations/unzipper_readers.h"

#include "engine/format_table.h"

using engine::TArcType;

ReaderChoice ChooseReader(TArcType type)
{
    ReaderChoice c;
    // The engine's one extractor per type; the controller only sets how it drives each. A
    // self-extracting BH gets the BH reader too: left without one it would be offered for
    // extraction and then write nothing, without a word. HA and the listed-only types have none.
    c.reader = engine::MakeExtractorFor(type);
    switch (type) {
    case TArcType::BH:
    case TArcType::BHExe:
        c.resetPerSpec = false;
        break;
    case TArcType::ZOO:
        c.progress = false;
        break;
    default:
        break;
    }
    return c;
}
