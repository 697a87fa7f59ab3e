#include "engine/sfx/sfx_convert.h"

#include <string>

#include "engine/detect/detect.h"
#include "engine/detect/pe_string_resources.h"
#include "engine/formats/arc/arc_header.h"
#include "engine/formats/arj/arj_header.h"
#include "engine/formats/bh/bh_header.h"
#include "engine/formats/zip/zip_directory.h"
#include "engine/messages.h"
#include "engine/sfx/sfx_arj_rebuild.h"
#include "engine/sfx/sfx_copy.h"
#include "engine/sfx/sfx_zip_rebase.h"

namespace engine {

namespace {

// Bytes an ARC reader steps over before the first header (a start found a byte early).
constexpr int64_t kArcStrayBytes = 10;

// The first ARC/PAK header at or shortly after `from`, or `from` itself when none is there.
int64_t FirstArcHeader(ByteSource& in, int64_t from) {
  for (int64_t at = from; at <= from + kArcStrayBytes; ++at) {
    uint8_t h[kArcHeaderSize];
    const size_t got = in.ReadAt(at, h, sizeof h);
    ArcHeader header;
    if (got >= 2 && ParseArcHeader(h, got, header) && !header.IsEnd()) return at;
  }
  return from;
}

SfxStatus CopyToEnd(ArchiveInput& in, int64_t from, SfxOutput& out) {
  if (from < 0 || from >= in.Size()) return SfxStatus::BadArchive;
  return CopySfxRange(in, from, static_cast<uint64_t>(in.Size() - from), out);
}

// An ARJ archive copied as it stands still needs its end mark when the copy lacks one.
SfxStatus EnsureArjEndMark(SfxOutput& out, ByteSource& in) {
  uint8_t tail[4];
  if (in.ReadExact(in.Size() - 4, tail, 4) && Get16(tail) == kArjId && Get16(tail + 2) == 0)
    return SfxStatus::Converted;
  return WriteArjEndMark(out);
}

}  // namespace

std::string_view SfxStatusName(SfxStatus s) {
  switch (s) {
    case SfxStatus::Converted: return "converted";
    case SfxStatus::NotConvertible: return "not a self-extractor that converts";
    case SfxStatus::SameFile: return "output is the program itself";
    case SfxStatus::Declined: return "existing output kept";
    case SfxStatus::InputError: return "cannot open the program";
    case SfxStatus::OutputError: return "cannot write the output";
    case SfxStatus::BadArchive: return "damaged or truncated archive";
  }
  return "";
}

int SfxStatusMessage(SfxStatus s) {
  switch (s) {
    case SfxStatus::Converted: return 0;
    case SfxStatus::NotConvertible: return msg::NothingToDo;
    case SfxStatus::SameFile: return msg::InvalidFileName;
    case SfxStatus::Declined: return msg::SkippedFile;
    case SfxStatus::InputError: return msg::OpenError;
    case SfxStatus::OutputError: return msg::WriteError;
    case SfxStatus::BadArchive: return msg::InvalidArchive;
  }
  return msg::InvalidArchive;
}

bool SfxTypeConverted(TArcType t) {
  switch (t) {
    case TArcType::ArjExe:
    case TArcType::ArcExe:
    case TArcType::BHExe:
    case TArcType::PakExe:
    case TArcType::RarExe:
    case TArcType::ZipExe:
    case TArcType::Zip250Exe:
      return true;
    default:
      return false;
  }
}

std::optional<int64_t> FindSfxArchiveByResources(ByteSource& in) {
  PeStringResources resources(in);
  if (!resources.Loadable()) return std::nullopt;
  for (uint32_t id = 1; id <= 4; ++id) {
    auto text = resources.Get(id, 9);
    if (!text || text->empty()) continue;
    if (DigitsOnly(*text).empty()) break;
    int64_t value = std::stoll(*text);  // nine digits at most: no overflow
    if (value >= in.Size()) break;
    uint8_t sig[4];
    if (!in.ReadExact(value, sig, sizeof sig)) continue;
    // One self-extracting ARC program keeps its archive at a fixed place, which this may give.
    if (ClassifySignature(0, Get32(sig), value) != TArcType::Unknown) return value;
  }
  return std::nullopt;
}

SfxStatus ConvertSfxArchive(ArchiveInput& in, const SfxSource& src, SfxOutput& out) {
  if (!SfxTypeConverted(src.type)) return SfxStatus::NotConvertible;
  const bool arcFamily = src.type == TArcType::ArcExe || src.type == TArcType::PakExe;
  if (auto start = FindSfxArchiveByResources(in)) {
    SfxStatus s = CopyToEnd(in, arcFamily ? FirstArcHeader(in, *start) : *start, out);
    if (s == SfxStatus::Converted && src.type == TArcType::ArjExe) s = EnsureArjEndMark(out, in);
    return s;
  }
  const int64_t start = src.archiveStart - 1;
  if (arcFamily) return CopyToEnd(in, FirstArcHeader(in, start), out);
  switch (src.type) {
    case TArcType::ArjExe:
      return RebuildArjArchive(in, start, out);
    case TArcType::ZipExe:
    case TArcType::Zip250Exe:
      return RebaseZipArchive(in, ZipOffsetBase(src.sfxArchiveOffset, src.archiveStart), out);
    case TArcType::BHExe: {
      BhHeader first;  // the copy keeps the trailer, which counts from the first header
      if (ReadBhHeader(in, start, first) != BhRead::Ok) return SfxStatus::BadArchive;
      return CopyToEnd(in, start, out);
    }
    default:  // RAR: everything from the first header on
      return CopyToEnd(in, start, out);
  }
}

}  // namespace engine
