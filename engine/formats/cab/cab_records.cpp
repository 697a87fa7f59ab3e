/*
 * Turns raw cabinet records into structs: each parser reads fields at fixed offsets from a pointer
 * the caller must back with the record's full size (for example kCabHeaderSize bytes), and checks
 * no signature or range.
 */
#include "engine/formats/cab/cab_records.h"

#include "engine/core/byte_source.h"

namespace engine {

bool IsCabSignature(const uint8_t* c) { return c[0] == 'M' && c[1] == 'S' && c[2] == 'C' && c[3] == 'F'; }

CabHeader ParseCabHeader(const uint8_t* c) {
  CabHeader h;
  h.cabinetSize = Get32(c + 8);
  h.firstFileAt = Get32(c + 16);
  h.minorVersion = c[24];
  h.majorVersion = c[25];
  h.folderCount = Get16(c + 26);
  h.fileCount = Get16(c + 28);
  h.flags = Get16(c + 30);
  return h;
}

CabReserve ParseCabReserve(const uint8_t* r) { return CabReserve{Get16(r), r[2]}; }

// Bytes 4 and 5 of the folder entry are not read; the method sits at offset 6.
CabFolder ParseCabFolder(const uint8_t* f) { return CabFolder{Get32(f), Get16(f + 6)}; }

CabFileEntry ParseCabFileEntry(const uint8_t* h) {
  CabFileEntry e;
  e.size = Get32(h);
  e.folder = Get16(h + 8);
  // Stored as date then time; the DOS value keeps the date in its high half.
  e.dosDateTime = static_cast<uint32_t>(Get16(h + 10)) << 16 | Get16(h + 12);
  e.attributes = Get16(h + 14);
  return e;
}

}  // namespace engine
