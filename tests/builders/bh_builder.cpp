/*
 * Writes each BH entry as a fixed header, its name and its payload, then a 32-bit trailer. A
 * password makes the payload start with a 12-byte encryption header from TraditionalCipher, after
 * which data of a non-zero method is encrypted too.
 */
#include "tests/builders/bh_builder.h"

#include "engine/crc.h"
#include "tests/builders/byte_writer.h"
#include "tests/builders/traditional_cipher.h"

namespace testbuild {

std::string BuildBh(const std::vector<BhEntry>& entries) {
  ByteWriter w;
  for (const BhEntry& e : entries) {
    uint32_t crc = 0xFFFFFFFF;
    engine::Crc32Buffer(e.data.data(), static_cast<ptrdiff_t>(e.data.size()), crc);
    const uint32_t crcField = e.crc.value_or(crc);
    const bool encrypted = e.encrypted || !e.password.empty();
    std::string payload = (encrypted ? std::string(12, '\0') : std::string()) + e.data;
    if (!e.password.empty()) {
      TraditionalCipher cipher(e.password);
      // Ten fixed "random" bytes, then the check bytes.
      for (size_t i = 0; i < 10; ++i) payload[i] = static_cast<char>(cipher.Encrypt(static_cast<uint8_t>(0x3B * i + 7)));
      // Flag bit 3 takes the check bytes from the time half of dosDateTime; otherwise bytes 10 and
      // 11 are the CRC field's two top bytes.
      const uint32_t check = e.extraFlags & 0x08 ? (e.dosDateTime & 0xFFFF) << 16 : crcField;
      payload[10] = static_cast<char>(cipher.Encrypt(static_cast<uint8_t>(check >> 16)));
      payload[11] = static_cast<char>(cipher.Encrypt(static_cast<uint8_t>(check >> 24)));
      if (e.method != 0) {
        // Restarting from the password here means the data's keys do not depend on the twelve
        // header bytes.
        if (!e.continueKeyStream) cipher.Reset(e.password);
        for (size_t i = 12; i < payload.size(); ++i)
          payload[i] = static_cast<char>(cipher.Encrypt(static_cast<uint8_t>(payload[i])));
      }
    }
    w.U32(0x07054842).U16(37 + static_cast<uint32_t>(e.name.size())).U8(37);
    w.U8(e.versionMadeBy).U8(e.versionNeeded).U8((encrypted ? 1 : 0) | e.extraFlags).U8(e.method);
    w.U32(e.dosDateTime).U32(static_cast<uint32_t>(payload.size()));
    w.U32(e.originalSize.value_or(static_cast<uint32_t>(e.data.size())));
    w.U32(crcField).U16(e.attributes).Zeros(4);
    w.U16(static_cast<uint32_t>(e.name.size())).U16(0);
    w.Bytes(e.name).Bytes(payload);
  }
  // The value counts its own four bytes, so it equals the length of the whole output.
  w.U32(static_cast<uint32_t>(w.Size() + 4));
  return w.Str();
}

}  // namespace testbuild
