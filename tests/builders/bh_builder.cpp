#include "tests/builders/bh_builder.h"

#include "engine/crc.h"
#include "tests/builders/byte_writer.h"

namespace testbuild {

std::string BuildBh(const std::vector<BhEntry>& entries) {
  ByteWriter w;
  for (const BhEntry& e : entries) {
    uint32_t crc = 0xFFFFFFFF;
    engine::Crc32Buffer(e.data.data(), static_cast<ptrdiff_t>(e.data.size()), crc);
    const std::string payload = (e.encrypted ? std::string(12, '\0') : std::string()) + e.data;
    w.U32(0x07054842).U16(37 + static_cast<uint32_t>(e.name.size())).U8(37);
    w.U8(e.versionMadeBy).U8(e.versionNeeded).U8(e.encrypted ? 1 : 0).U8(e.method);
    w.U32(e.dosDateTime).U32(static_cast<uint32_t>(payload.size()));
    w.U32(e.originalSize.value_or(static_cast<uint32_t>(e.data.size())));
    w.U32(e.crc.value_or(crc)).U16(e.attributes).Zeros(4);
    w.U16(static_cast<uint32_t>(e.name.size())).U16(0);
    w.Bytes(e.name).Bytes(payload);
  }
  w.U32(static_cast<uint32_t>(w.Size() + 4));
  return w.Str();
}

}  // namespace testbuild
