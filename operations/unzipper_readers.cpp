#include "operations/unzipper_readers.h"

#include "engine/formats/lha/unlha.h"
#include "engine/formats/zip/unzip.h"
#include "engine/formats/zoo/unzoo.h"

using engine::TArcType;

std::unique_ptr<engine::TUnBase> MakeReader(TArcType type)
{
    switch (type) {
    case TArcType::ZIP:
    case TArcType::ZipExe:
    case TArcType::Zip250:
    case TArcType::Zip250Exe:
        return std::make_unique<engine::TUnZIP>();
    case TArcType::LHA:
    case TArcType::LZH:
        return std::make_unique<engine::TUnLHA>();
    case TArcType::ZOO:
        return std::make_unique<engine::TUnZOO>();
    default:
        return nullptr;  // ARJ, ARC, BH, TAR and GZIP join as their extractors land
    }
}

bool ReaderHasProgress(TArcType type) { return type != TArcType::ZOO; }
