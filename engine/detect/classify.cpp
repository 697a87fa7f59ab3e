#include "engine/detect/detect.h"

namespace engine {

TArcType ClassifySignature(int mode, uint32_t v, int64_t& start) {
  const bool plain = mode == 1;
  const uint16_t low = v & 0xFFFF, high = v >> 16;
  auto pick = [plain](TArcType p, TArcType inProgram) { return plain ? p : inProgram; };
  if (v == 0x04034B50) return pick(TArcType::ZIP, TArcType::ZipExe);
  if (v == 0x4643534D) return pick(TArcType::CAB, TArcType::NA);
  if (v == 0x50000000) return pick(TArcType::Zip250, TArcType::Zip250Exe);
  if (v == 0x07054842) return pick(TArcType::BH, TArcType::BHExe);
  if (low == 0x4148) return pick(TArcType::HA, TArcType::NA);
  if (low == 0x8B1F || low == 0x9D1F || low == 0x9E1F || low == 0x1E1F || low == 0xA01F)
    return pick(TArcType::GZip, TArcType::NA);
  if (low == 0xEA60) return pick(TArcType::ARJ, TArcType::ArjExe);
  if (low == 0x4F5A) return pick(TArcType::ZOO, TArcType::NA);
  if (high == 0x6C2D) return pick(TArcType::LZH, TArcType::LzhExe);
  if (low == 0x6152) return pick(TArcType::RAR, TArcType::RarExe);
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

bool ClassTakesType(ComponentClass cls, TArcType t) {
  using T = TArcType;
  switch (cls) {
    case ComponentClass::UnZIP: return t == T::ZIP || t == T::ZipExe || t == T::Zip250 || t == T::Zip250Exe;
    case ComponentClass::UnARC: return t == T::ARC || t == T::ArcExe;
    case ComponentClass::UnARJ: return t == T::ARJ || t == T::ArjExe;
    case ComponentClass::UnGZIP: return t == T::GZip;
    case ComponentClass::UnTAR: return t == T::TAR;
    case ComponentClass::UnLHA: return t == T::LHA || t == T::LZH || t == T::LzhExe;
    case ComponentClass::UnBH: return t == T::BH || t == T::BHExe;
    case ComponentClass::Other: return true;
  }
  return true;
}

}  // namespace engine
