/*
 * Reads ARJ headers from a byte source. ReadArjHeader checks the id, the size and the CRC-32 of
 * the basic header, parses its fields with ParseArjBasicHeader and steps over the extended headers
 * to find where the data starts. FindArjMainHeader scans byte by byte for the first position where
 * an id, an accepted size and a matching CRC-32 all line up.
 */
#include "engine/formats/arj/arj_header.h"

#include <algorithm>
#include <vector>

#include "engine/crc.h"

namespace engine {

namespace {

// Text from off up to the first zero byte, never past end; off moves past the zero.
std::string ZeroTerminated(const uint8_t* b, size_t& off, size_t end) {
  // Clamping off keeps start inside the buffer; an off already past end yields an empty string.
  const uint8_t* start = b + std::min(off, end);
  const uint8_t* stop = std::find(start, b + end, uint8_t{0});
  // With no zero byte, off becomes end + 1, so a following call returns empty text.
  off = static_cast<size_t>(stop - b) + 1;
  return std::string(reinterpret_cast<const char*>(start), static_cast<size_t>(stop - start));
}

}  // namespace

bool ParseArjBasicHeader(const uint8_t* b, size_t size, ArjHeader& h) {
  // b[0] is the first header size: at least 30 and no larger than the header. For example, size 40
  // with b[0] 34 passes, and filePosition is read.
  if (size < kArjMinFirstHeaderSize || b[0] < kArjMinFirstHeaderSize || b[0] > size) return false;
  h = ArjHeader{};
  h.firstHeaderSize = b[0];
  h.archiverVersion = b[1];
  h.minVersion = b[2];
  h.hostOs = b[3];
  h.flags = b[4];
  h.method = b[5];
  h.fileType = b[6];
  h.timeStamp = Get32(b + 8);
  h.packedSize = Get32(b + 12);
  h.unpackedSize = Get32(b + 16);
  h.crc32 = Get32(b + 20);
  h.accessMode = Get16(b + 26);
  // Bytes 30 to 33 exist only when the first header size is at least 34.
  if (h.firstHeaderSize >= kArjMinFirstHeaderSize + 4) h.filePosition = Get32(b + kArjMinFirstHeaderSize);
  size_t off = h.firstHeaderSize;
  h.name = ZeroTerminated(b, off, size);
  h.comment = ZeroTerminated(b, off, size);
  return true;
}

ArjRead ReadArjHeader(ByteSource& src, int64_t pos, ArjHeader& out, int64_t& dataPos) {
  uint8_t head[4];
  if (!src.ReadExact(pos, head, 4)) return ArjRead::Truncated;
  if (Get16(head) != kArjId) return ArjRead::BadId;
  const uint16_t size = Get16(head + 2);
  if (size == 0) {
    dataPos = pos + 4;
    return ArjRead::End;
  }
  if (size > kArjMaxBasicHeader) return ArjRead::BadSize;
  std::vector<uint8_t> basic(size + size_t{4});
  if (!src.ReadExact(pos + 4, basic.data(), basic.size())) return ArjRead::Truncated;
  // The CRC covers the basic bytes alone; the four bytes after them hold the stored value.
  if (Crc32Of(basic.data(), size) != Get32(basic.data() + size)) return ArjRead::CrcMismatch;
  if (!ParseArjBasicHeader(basic.data(), size, out)) return ArjRead::BadSize;
  // Skips the id and size word, the basic header and its CRC.
  int64_t p = pos + 4 + size + 4;
  for (;;) {
    uint8_t ext[2];
    if (!src.ReadExact(p, ext, 2)) return ArjRead::Truncated;
    p += 2;
    const uint16_t extSize = Get16(ext);
    if (extSize == 0) break;
    // Each extended header's bytes and its 4-byte CRC are stepped over unchecked.
    p += extSize + 4;
    if (p > src.Size()) return ArjRead::Truncated;
  }
  dataPos = p;
  return ArjRead::Ok;
}

int64_t FindArjMainHeader(ByteSource& src, int64_t from, int64_t limit) {
  limit = std::min(limit, src.Size());
  std::vector<uint8_t> basic;
  // The condition keeps the whole 4-byte id and size inside the limit.
  for (int64_t pos = std::max<int64_t>(from, 0); pos + 4 <= limit; ++pos) {
    uint8_t head[4];
    if (!src.ReadExact(pos, head, 4)) return -1;
    if (Get16(head) != kArjId) continue;
    const uint16_t size = Get16(head + 2);
    if (size == 0 || size > kArjMaxBasicHeader) continue;
    basic.resize(size + size_t{4});
    // A candidate whose header runs past the end of the file is passed over, not treated as an
    // error.
    if (!src.ReadExact(pos + 4, basic.data(), basic.size())) continue;
    if (Crc32Of(basic.data(), size) == Get32(basic.data() + size)) return pos;
  }
  return -1;
}

}  // namespace engine
