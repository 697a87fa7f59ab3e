/*
 * Writes the magic and entry count, then each entry's header, strings and packed data; sizes and
 * CRC come from the data unless overridden.
 */
#include "tests/builders/ha_builder.h"

#include "engine/crc.h"
#include "tests/builders/byte_writer.h"

namespace testbuild {

std::string BuildHa(const std::vector<HaEntry>& entries) {
  ByteWriter w;
  w.Bytes("HA").U16(static_cast<uint32_t>(entries.size()));
  for (const HaEntry& e : entries) {
    // The version fills the high nibble and only the method's low four bits are kept, so version 2
    // with method 14 gives 0x2E.
    w.U8(static_cast<uint32_t>((e.version << 4) | (e.method & 0x0F)));
    w.U32(static_cast<uint32_t>(e.data.size()));
    w.U32(e.originalSize.value_or(static_cast<uint32_t>(e.data.size())));
    w.U32(e.crc.value_or(engine::Crc32Of(e.data.data(), e.data.size())));
    w.U32(e.unixTime).CStr(e.path).CStr(e.name);
    w.U8(static_cast<uint32_t>(e.machineInfo.size())).Bytes(e.machineInfo);
    w.Bytes(e.data);
  }
  return w.Str();
}

}  // namespace testbuild
