#include "engine/detect/signatures.h"

#include "engine/formats/arj/arj_header.h"
#include "engine/formats/bh/bh_header.h"
#include "engine/formats/cab/cab_records.h"
#include "engine/formats/ha/ha_records.h"
#include "engine/formats/rar/rar_records.h"
#include "engine/formats/zip/zip_records.h"

namespace engine {

namespace {
uint16_t Low(uint32_t v) { return v & 0xFFFF; }
uint16_t High(uint32_t v) { return v >> 16; }
SignatureMatch When(bool matched) { return matched ? SignatureMatch::Archive : SignatureMatch::None; }
}  // namespace

SignatureMatch ZipSignature(uint32_t v, int64_t&) { return When(v == kZipLocalSignature); }
SignatureMatch CabSignature(uint32_t v, int64_t&) { return When(v == kCabSignature); }
SignatureMatch Zip250Signature(uint32_t v, int64_t&) { return When(v == kZip250LocalSignature); }
SignatureMatch BhSignature(uint32_t v, int64_t&) { return When(v == kBhSignature); }
SignatureMatch HaSignature(uint32_t v, int64_t&) { return When(Low(v) == kHaSignature); }

// gzip, and the older compress and pack streams the gzip reader also knows.
SignatureMatch GzipSignature(uint32_t v, int64_t&) {
  const uint16_t low = Low(v);
  return When(low == 0x8B1F || low == 0x9D1F || low == 0x9E1F || low == 0x1E1F || low == 0xA01F);
}

SignatureMatch ArjSignature(uint32_t v, int64_t&) { return When(Low(v) == kArjId); }
SignatureMatch ZooSignature(uint32_t v, int64_t&) { return When(Low(v) == 0x4F5A); }
// "-l" in bytes 3 and 4: the method id of an LHA header.
SignatureMatch LzhSignature(uint32_t v, int64_t&) { return When(High(v) == 0x6C2D); }
SignatureMatch RarSignature(uint32_t v, int64_t&) { return When(Low(v) == kRarSignature); }
// The archive mark 1A and a first entry of method 10 or 11.
SignatureMatch PakSignature(uint32_t v, int64_t&) { return When(Low(v) == 0x0A1A || Low(v) == 0x0B1A); }

// The archive mark 1A and a first entry of method 8 or 9: ARC is known by nothing else.
SignatureMatch ArcSignature(uint32_t v, int64_t& start) {
  if (Low(v) == 0x081A || Low(v) == 0x091A) return SignatureMatch::Archive;
  if (Low(v) == 0x92B7 || Low(v) == 0xDFB7) {
    start = 7717;
    return SignatureMatch::KnownProgram;
  }
  return SignatureMatch::None;
}

}  // namespace engine
