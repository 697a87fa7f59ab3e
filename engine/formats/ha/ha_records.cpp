/*
 * Decodes an HA entry's fixed part; the type byte's low nibble is the method, its high nibble the
 * version.
 */
#include "engine/formats/ha/ha_records.h"

#include "engine/core/byte_source.h"

namespace engine {

HaEntryHeader ParseHaEntryHeader(const uint8_t* h) {
  HaEntryHeader e;
  e.method = h[1] & 0x0F;
  e.version = h[1] >> 4;
  e.packed = Get32(h + 2);
  e.original = Get32(h + 6);
  e.crc = Get32(h + 10);
  e.unixTime = Get32(h + 14);
  return e;
}

}  // namespace engine
