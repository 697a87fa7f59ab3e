#include "operations/unzipper_readers.h"

#include "engine/formats/zip/unzip.h"

using engine::TArcType;

std::unique_ptr<engine::TUnBase> MakeReader(TArcType type)
{
    switch (type) {
    case TArcType::ZIP:
    case TArcType::ZipExe:
    case TArcType::Zip250:
    case TArcType::Zip250Exe:
        return std::make_unique<engine::TUnZIP>();
    default:
        return nullptr;
    }
}
