#include "engine/detect/detect.h"
#include "engine/formats/arj/arj_header.h"
#include "engine/formats/bh/bh_header.h"
#include "engine/formats/cab/cab_records.h"
#include "engine/formats/ha/ha_records.h"
#include "engine/formats/rar/rar_records.h"
#include "engine/formats/zip/zip_records.h"

namespace engine {

TArcType ClassifySignature(int mode, uint32_t v, int64_t& start) {
  const bool plain = mode == 1;
  const uint16_t low = v & 0xFFFF, high = v >> 16;
  auto pick = [plain](TArcType p, TArcType inProgram) { return plain ? p : inProgram; };
  if (v == kZipLocalSignature) return pick(TArcType::ZIP, TArcType::ZipExe);
  if (v == kCabSignature) return pick(TArcType::CAB, TArcType::NA);
  if (v == kZip250LocalSignature) return pick(TArcType::Zip250, TArcType::Zip250Exe);
  if (v == kBhSignature) return pick(TArcType::BH, TArcType::BHExe);
  if (low == kHaSignature) return pick(TArcType::HA, TArcType::NA);
  if (low == 0x8B1F || low == 0x9D1F || low == 0x9E1F || low == 0x1E1F || low == 0xA01F)
    return pick(TArcType::GZip, TArcType::NA);
  if (low == kArjId) return pick(TArcType::ARJ, TArcType::ArjExe);
  if (low == 0x4F5A) return pick(TArcType::ZOO, TArcType::NA);
  if (high == 0x6C2D) return pick(TArcType::LZH, TArcType::LzhExe);
  if (low == kRarSignature) return pick(TArcType::RAR, TArcType::RarExe);
  if (low == 0x0A1A || low == 0x0B1A) return pick(TArcType::PAK, TArcType::PakExe);
  if (low == 0x081A || low == 0x091A) return pick(TArcType::ARC, TArcType::ArcExe);
  if (low == 0x92B7 || low == 0xDFB7) {
    // One self-extracting ARC program, known by its bytes: its archive sits at a fixed place.
    start = 7717;
    return TArcType::ArcExe;
  }
  return TArcType::Unknown;
}

std::string DigitsOnly(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return {};
  return text;
}

}  // namespace engine
