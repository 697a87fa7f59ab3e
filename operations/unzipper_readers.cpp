#include "operations/unzipper_readers.h"

#include "engine/formats/arc/unarc.h"
#include "engine/formats/arj/unarj.h"
#include "engine/formats/bh/unbh.h"
#include "engine/formats/gzip/ungzip.h"
#include "engine/formats/lha/unlha.h"
#include "engine/formats/tar/untar.h"
#include "engine/formats/zip/unzip.h"
#include "engine/formats/zoo/unzoo.h"

using engine::TArcType;

ReaderChoice ChooseReader(TArcType type)
{
    ReaderChoice c;
    switch (type) {
    case TArcType::ZIP:
    case TArcType::ZipExe:
    case TArcType::Zip250:
    case TArcType::Zip250Exe:
        c.reader = std::make_unique<engine::TUnZIP>();
        break;
    case TArcType::GZip:
        c.reader = std::make_unique<engine::TUnGZIP>();
        break;
    case TArcType::TAR:
        c.reader = std::make_unique<engine::TUnTAR>();
        break;
    case TArcType::ARC:
    case TArcType::ArcExe:
        c.reader = std::make_unique<engine::TUnARC>();
        break;
    // A self-extracting BH is read by the same reader; left without one it would be offered
    // for extraction and then write nothing, without a word.
    case TArcType::BH:
    case TArcType::BHExe:
        c.reader = std::make_unique<engine::TUnBH>();
        c.resetPerSpec = false;
        break;
    case TArcType::ZOO:
        c.reader = std::make_unique<engine::TUnZOO>();
        c.progress = false;
        break;
    case TArcType::ARJ:
    case TArcType::ArjExe:
        c.reader = std::make_unique<engine::TUnARJ>();
        break;
    case TArcType::LHA:
    case TArcType::LZH:
    case TArcType::LzhExe:
        c.reader = std::make_unique<engine::TUnLHA>();
        break;
    default:
        break;  // HA and the listed-only types have no reader
    }
    return c;
}
