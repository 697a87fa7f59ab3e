/*
 * Decodes one ARC entry header from bytes already in memory, with every field read little-endian
 * relative to the byte after the method.
 */
#include "engine/formats/arc/arc_header.h"

#include <algorithm>

namespace engine {

namespace {
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }
}  // namespace

bool ParseArcHeader(const uint8_t* h, size_t avail, ArcHeader& out) {
  if (avail < 2 || h[0] != kArcMarker) return false;
  out = ArcHeader{};
  out.method = h[1];
  // An end marker needs only two bytes and leaves every other field at its reset value.
  if (out.IsEnd()) return true;
  if (avail < out.Length()) return false;
  const uint8_t* f = h + 2;
  // The name stops at the first zero byte, or after all 13 bytes when there is none.
  const uint8_t* nameEnd = std::find(f, f + kArcNameField, uint8_t{0});
  out.name.assign(reinterpret_cast<const char*>(f), static_cast<size_t>(nameEnd - f));
  out.packedSize = Le32(f + 13);
  out.date = Le16(f + 17);
  out.time = Le16(f + 19);
  out.crc = Le16(f + 21);
  out.unpackedSize = out.method == 1 ? out.packedSize : Le32(f + 23);
  return true;
}

}  // namespace engine
