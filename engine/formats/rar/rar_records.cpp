/*
 * Reads the fixed fields of RAR 1.5 to 4 records from raw header bytes at fixed offsets. Each
 * function relies on the caller to have checked that enough bytes are present, and none checks a
 * CRC.
 */
#include "engine/formats/rar/rar_records.h"

#include <cstring>

#include "engine/core/byte_source.h"

namespace engine {

RarMarker ClassifyRarMarker(const uint8_t* m) {
  // Only the seventh byte tells the two markers apart.
  if (std::memcmp(m, "Rar!\x1a\x07\x00", kRarMarkerSize) == 0) return RarMarker::Rar4;
  if (std::memcmp(m, "Rar!\x1a\x07\x01", kRarMarkerSize) == 0) return RarMarker::Rar5;
  return RarMarker::Other;
}

// Bytes 0 and 1, the block's CRC, are not read.
RarBlock ParseRarBlock(const uint8_t* b) { return RarBlock{b[2], Get16(b + 3), Get16(b + 5)}; }

uint32_t RarBlockDataSize(const RarBlock& block, const uint8_t* b) { return block.Long() ? Get32(b + 7) : 0; }

RarFileHeader ParseRarFileHeader(const uint8_t* h) {
  RarFileHeader f;
  f.block = ParseRarBlock(h);
  f.packed = Get32(h + 7);
  f.unpacked = Get32(h + 11);
  f.crc = Get32(h + 16);
  f.dosDateTime = Get32(h + 20);
  f.unpackVersion = h[24];
  f.method = h[25];
  f.nameLength = Get16(h + 26);
  f.attributes = Get32(h + 28);
  return f;
}

int32_t StoredRarCommentLength(const uint8_t* c) {
  // Only a comment block whose byte 10 is '0' counts; the length is the 16-bit word at byte 7.
  if (c[2] != kRarCommentBlock || c[10] != '0') return -1;
  return Get16(c + 7);
}

}  // namespace engine
