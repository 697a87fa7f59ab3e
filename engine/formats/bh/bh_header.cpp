/*
 * Converts between the 37 fixed bytes of a BH local header and BhHeader, reads a header with its
 * name from a byte source, and classifies where a walk stopped. Parse and serialize use the same
 * offsets, so a header round-trips, and ReadBhHeader checks the size field before reading the
 * name.
 */
#include "engine/formats/bh/bh_header.h"

namespace engine {

void BhHeader::SetName(const std::string& n) {
  name = n;
  nameLength = static_cast<uint16_t>(n.size());
  // For example, the name "a.txt" gives 37 + 5 = 42.
  headerSize = static_cast<uint16_t>(kBhHeaderSize + nameLength);
}

bool ParseBhHeader(const uint8_t* raw, BhHeader& h) {
  if (Get32(raw) != kBhSignature) return false;
  h = BhHeader{};
  h.headerSize = Get16(raw + 4);
  h.fixedSize = raw[6];
  h.versionMadeBy = raw[7];
  h.versionNeeded = raw[8];
  h.flags = raw[9];
  h.method = raw[10];
  h.dosDateTime = Get32(raw + 11);
  h.packedSize = Get32(raw + 15);
  h.originalSize = Get32(raw + 19);
  h.crc32 = Get32(raw + 23);
  h.attributes = Get16(raw + 27);
  h.reserved = Get32(raw + 29);
  h.nameLength = Get16(raw + 33);
  h.tail = Get16(raw + 35);
  return true;
}

void SerializeBhHeader(const BhHeader& h, uint8_t* raw) {
  Put32(raw, h.signature);
  Put16(raw + 4, h.headerSize);
  raw[6] = h.fixedSize;
  raw[7] = h.versionMadeBy;
  raw[8] = h.versionNeeded;
  raw[9] = h.flags;
  raw[10] = h.method;
  Put32(raw + 11, h.dosDateTime);
  Put32(raw + 15, h.packedSize);
  Put32(raw + 19, h.originalSize);
  Put32(raw + 23, h.crc32);
  Put16(raw + 27, h.attributes);
  Put32(raw + 29, h.reserved);
  Put16(raw + 33, h.nameLength);
  Put16(raw + 35, h.tail);
}

BhRead ReadBhHeader(ByteSource& src, int64_t pos, BhHeader& out) {
  uint8_t raw[kBhHeaderSize];
  if (!src.ReadExact(pos, raw, sizeof raw) || !ParseBhHeader(raw, out)) return BhRead::NotHeader;
  if (!out.IsValid()) return BhRead::Invalid;
  // The name buffer is sized from nameLength; a length of 0 reads nothing.
  out.name.assign(out.nameLength, '\0');
  if (!src.ReadExact(pos + int64_t{kBhHeaderSize}, out.name.data(), out.name.size())) return BhRead::NameCut;
  return BhRead::Ok;
}

BhEnd CheckBhEnd(ByteSource& src, int64_t first, int64_t pos) {
  const int64_t rest = src.Size() - pos;
  // Only exactly four remaining bytes can be a trailer, and their value must equal the bytes from
  // first to the file's end: with first 0 and a 1000-byte file, the trailer at 996 holds 1000.
  if (rest == int64_t{kBhTrailerSize}) {
    uint8_t raw[kBhTrailerSize];
    const bool matches = src.ReadExact(pos, raw, sizeof raw) && int64_t{Get32(raw)} == src.Size() - first;
    return matches ? BhEnd::Trailer : BhEnd::Damaged;
  }
  // Four bytes with a wrong count fall to Damaged above; any other remainder under 37 bytes counts
  // as cut.
  return rest < int64_t{kBhHeaderSize} ? BhEnd::Cut : BhEnd::Damaged;
}

}  // namespace engine
