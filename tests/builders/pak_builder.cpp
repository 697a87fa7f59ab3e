/*
 * Writes each entry's header fields straight from the PakEntry without compressing, and uses the
 * CRC-16 computed from the data only when the entry gives none.
 */
#include "tests/builders/pak_builder.h"

#include "engine/crc.h"
#include "tests/builders/byte_writer.h"

namespace testbuild {

std::string BuildPak(const std::vector<PakEntry>& entries) {
  ByteWriter w;
  for (const PakEntry& e : entries) {
    uint32_t crc = 0;
    engine::Crc16Buffer(e.data.data(), static_cast<ptrdiff_t>(e.data.size()), crc);
    w.U8(0x1A).U8(e.method).Fixed(e.name, 13).U32(static_cast<uint32_t>(e.data.size()));
    // Writes the high half of the packed date-time first, then the low half.
    w.U16(e.dosDateTime >> 16).U16(e.dosDateTime & 0xFFFF).U16(e.crc.value_or(static_cast<uint16_t>(crc)));
    w.U32(e.originalSize.value_or(static_cast<uint32_t>(e.data.size()))).Bytes(e.data);
  }
  w.U8(0x1A).U8(0);
  return w.Str();
}

}  // namespace testbuild
