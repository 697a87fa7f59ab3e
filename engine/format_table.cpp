#include "engine/format_table.h"

#include "engine/detect/signatures.h"
#include "engine/formats/arc/unarc.h"
#include "engine/formats/arj/unarj.h"
#include "engine/formats/bh/unbh.h"
#include "engine/formats/gzip/ungzip.h"
#include "engine/formats/lha/unlha.h"
#include "engine/formats/tar/untar.h"
#include "engine/formats/zip/unzip.h"
#include "engine/formats/zoo/unzoo.h"
#include "engine/lister/walker.h"

namespace engine {

namespace {

template <class Extractor>
std::unique_ptr<TUnBase> Make() {
  return std::make_unique<Extractor>();
}

using T = TArcType;
using C = ComponentClass;

// Classification tests the signatures in this order, the first match deciding; the rows
// without a signature are found by detection's own rules (TAR) or never (LHA, which the LHA
// extractor takes all the same).
const FormatRow kRows[] = {
    // plain       inside a program  signature        walker         extractor      admitted by
    {T::ZIP,    T::ZipExe,    ZipSignature,    NewZipWalker,  Make<TUnZIP>,  C::UnZIP},
    {T::CAB,    T::NA,        CabSignature,    NewCabWalker,  nullptr,       C::Other},
    {T::Zip250, T::Zip250Exe, Zip250Signature, NewZipWalker,  Make<TUnZIP>,  C::UnZIP},
    {T::BH,     T::BHExe,     BhSignature,     NewBhWalker,   Make<TUnBH>,   C::UnBH},
    {T::HA,     T::NA,        HaSignature,     NewHaWalker,   nullptr,       C::Other},
    {T::GZip,   T::NA,        GzipSignature,   NewGzipWalker, Make<TUnGZIP>, C::UnGZIP},
    {T::ARJ,    T::ArjExe,    ArjSignature,    NewArjWalker,  Make<TUnARJ>,  C::UnARJ},
    // TUnZOO's class takes every type; its run refuses all but ZOO.
    {T::ZOO,    T::NA,        ZooSignature,    NewZooWalker,  Make<TUnZOO>,  C::Other},
    {T::LZH,    T::LzhExe,    LzhSignature,    NewLhaWalker,  Make<TUnLHA>,  C::UnLHA},
    {T::RAR,    T::RarExe,    RarSignature,    NewRarWalker,  nullptr,       C::Other},
    {T::PAK,    T::PakExe,    PakSignature,    NewArcWalker,  nullptr,       C::Other},
    {T::ARC,    T::ArcExe,    ArcSignature,    NewArcWalker,  Make<TUnARC>,  C::UnARC},
    {T::LHA,    T::NA,        nullptr,         NewLhaWalker,  Make<TUnLHA>,  C::UnLHA},
    {T::TAR,    T::NA,        nullptr,         NewTarWalker,  Make<TUnTAR>,  C::UnTAR},
};

}  // namespace

std::unique_ptr<TUnBase> MakeExtractorFor(TArcType type) {
  const FormatRow* row = FormatRowOf(type);
  return row && row->extractor ? row->extractor() : nullptr;
}

}  // namespace engine

// Hands the rows down to the layers below (admission, classification, the lister's walker).
// The engine's link options name this object, so every program that links the engine has it.
extern "C" {
extern const bool parcelon_format_table_installed;
const bool parcelon_format_table_installed = (engine::InstallFormatRows(engine::kRows), true);
}
