#pragma once
// GZIP member headers: the 10 fixed bytes, then as the flags say the extra field, the stored
// name, the comment and the header CRC; the deflated data follows. One reader for the walker
// and the extractor. compress (0x1F 0x9D), pack (0x1F 0x1E) and LZH-compressed (0x1F 0xA0) files
// share the first byte and are recognised, not decoded.
#include <cstdint>
#include <string>

#include "engine/core/byte_source.h"

namespace engine {

constexpr int64_t kGzipHeaderSize = 10;
constexpr int64_t kGzipTrailerSize = 8;
constexpr uint8_t kGzipFlagHeaderCrc = 0x02, kGzipFlagExtra = 0x04, kGzipFlagName = 0x08,
                  kGzipFlagComment = 0x10, kGzipFlagEncrypted = 0x20;

struct GzipMemberHeader {
  uint16_t signature = 0;
  uint8_t method = 0;
  uint8_t flags = 0;
  uint32_t mtime = 0;
  std::string name;  // the stored name as it stands (may hold a path)
  int64_t dataPos = 0;

  bool IsGzip() const { return signature == 0x8B1F || signature == 0x9E1F; }
  // The other formats of the family: recognised, never decoded.
  bool IsOtherFamily() const { return signature == 0x9D1F || signature == 0x1E1F || signature == 0xA01F; }
};

// Reads the member header at pos; false when it is cut short or not of the family.
bool ReadGzipMemberHeader(ByteSource& src, int64_t pos, GzipMemberHeader& h);

}  // namespace engine
