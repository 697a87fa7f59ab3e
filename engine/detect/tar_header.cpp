/*
 * Parses the octal checksum, allowing leading blanks or NULs and requiring a blank, a NUL or the
 * field's end after the digits, then sums all 512 bytes both ways.
 */
#include "engine/detect/tar_header.h"

namespace engine {

bool TarHeaderChecksumValid(const uint8_t* header) {
  constexpr int kField = 148, kFieldLen = 8;
  int i = kField, end = kField + kFieldLen;
  while (i < end && (header[i] == ' ' || header[i] == 0)) ++i;
  if (i == end || header[i] < '0' || header[i] > '7') return false;
  uint32_t stored = 0;
  while (i < end && header[i] >= '0' && header[i] <= '7') stored = stored * 8 + (header[i++] - '0');
  if (i < end && header[i] != ' ' && header[i] != 0) return false;

  uint32_t sumUnsigned = 0;
  int32_t sumSigned = 0;
  for (int k = 0; k < 512; ++k) {
    // The checksum field counts as eight spaces, so an otherwise all-zero block sums to 8 × 32 =
    // 256.
    uint8_t b = (k >= kField && k < end) ? ' ' : header[k];
    sumUnsigned += b;
    sumSigned += static_cast<int8_t>(b);
  }
  return stored == sumUnsigned || static_cast<int32_t>(stored) == sumSigned;
}

}  // namespace engine
