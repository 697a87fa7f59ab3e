/*
 * Maps a detected archive type to a newly made extractor that the caller owns. A format's plain
 * and program forms share one extractor: ZIP, ZipExe, Zip250 and Zip250Exe all get TUnZIP.
 */
#include "engine/extractor_factory.h"

#include "engine/formats/arc/unarc.h"
#include "engine/formats/arj/unarj.h"
#include "engine/formats/bh/unbh.h"
#include "engine/formats/gzip/ungzip.h"
#include "engine/formats/lha/unlha.h"
#include "engine/formats/tar/untar.h"
#include "engine/formats/zip/unzip.h"
#include "engine/formats/zoo/unzoo.h"

namespace engine {

std::unique_ptr<TUnBase> MakeExtractorFor(TArcType type) {
  switch (type) {
    case TArcType::ZIP:
    case TArcType::ZipExe:
    case TArcType::Zip250:
    case TArcType::Zip250Exe:
      return std::make_unique<TUnZIP>();
    case TArcType::LHA:
    case TArcType::LZH:
    case TArcType::LzhExe:
      return std::make_unique<TUnLHA>();
    case TArcType::ARJ:
    case TArcType::ArjExe:
      return std::make_unique<TUnARJ>();
    case TArcType::BH:
    case TArcType::BHExe:
      return std::make_unique<TUnBH>();
    case TArcType::ARC:
    case TArcType::ArcExe:
      return std::make_unique<TUnARC>();
    case TArcType::ZOO:
      return std::make_unique<TUnZOO>();
    case TArcType::GZip:
      return std::make_unique<TUnGZIP>();
    case TArcType::TAR:
      return std::make_unique<TUnTAR>();
    // Every other type gets nullptr, including CAB, HA, PAK and RAR with their program forms and
    // FileError and Unknown, so callers must check the result before use.
    default:
      return nullptr;
  }
}

}  // namespace engine
