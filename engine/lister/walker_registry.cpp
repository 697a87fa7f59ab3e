/*
 * Picks an archive type's walker from a fixed table of factories, making a new walker on each
 * lookup, and defines the default end check.
 */
#include <initializer_list>

#include "engine/lister/walker.h"

namespace engine {

namespace {

// One walker's factory and the archive types that it walks.
struct WalkerRow {
  std::unique_ptr<FormatWalker> (*make)();
  std::initializer_list<TArcType> types;
};

// One row per walker: its factory and the archive types it walks.
const WalkerRow kWalkers[] = {
    {NewZipWalker, {TArcType::ZIP, TArcType::ZipExe, TArcType::Zip250, TArcType::Zip250Exe}},
    {NewBhWalker, {TArcType::BH, TArcType::BHExe}},
    {NewCabWalker, {TArcType::CAB}},
    {NewHaWalker, {TArcType::HA}},
    {NewLhaWalker, {TArcType::LHA, TArcType::LZH, TArcType::LzhExe}},
    {NewRarWalker, {TArcType::RAR, TArcType::RarExe}},
    {NewZooWalker, {TArcType::ZOO}},
    {NewArjWalker, {TArcType::ARJ, TArcType::ArjExe}},
    {NewArcWalker, {TArcType::ARC, TArcType::ArcExe, TArcType::PAK, TArcType::PakExe}},
    {NewGzipWalker, {TArcType::GZip}},
    {NewTarWalker, {TArcType::TAR}},
};

}  // namespace

// Rows are searched in table order and the first row that names the type wins. A type that no row
// names gives null.
std::unique_ptr<FormatWalker> MakeWalker(TArcType type) {
  for (const WalkerRow& row : kWalkers)
    for (TArcType t : row.types)
      if (t == type) return row.make();
  return nullptr;
}

// A HeaderPos equal to ArchiveEnd passes; only a position beyond the end is reported as a
// truncated archive (25135).
void FormatWalker::CheckEnd(TArcLister& L) {
  if (L.HeaderPos > L.ArchiveEnd) L.Fail(msg::ReadError);
}

}  // namespace engine
