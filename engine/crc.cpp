#include "engine/crc.h"

#include "engine/crc_fold.h"

#include <array>
#include <cstring>

namespace engine {

namespace {

struct Crc32Tables {
  std::array<std::array<uint32_t, 256>, 8> t{};
  Crc32Tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t[0][i] = c;
    }
    // Slicing tables: t[k][i] is the CRC of byte i followed by k zero bytes.
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

const Crc32Tables& Tables32() {
  static const Crc32Tables tables;
  return tables;
}

// CRC-16 slicing tables, built like the CRC-32 ones: t[k][i] is the CRC of byte i followed by k
// zero bytes.
const std::array<std::array<uint16_t, 256>, 8>& Tables16() {
  static const std::array<std::array<uint16_t, 256>, 8> tables = [] {
    std::array<std::array<uint16_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
      t[0][i] = static_cast<uint16_t>(c);
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) t[k][i] = static_cast<uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
  }();
  return tables;
}

}  // namespace

uint32_t UpdateCrc32(uint8_t b, uint32_t crc) { return Tables32().t[0][(crc ^ b) & 0xFF] ^ (crc >> 8); }

namespace {
// Eight bytes a step; the word loads are little-endian, as on every platform we build for. For
// CRC-16 the register only reaches into the first two bytes.
template <class Entry>
uint32_t Sliced(const std::array<std::array<Entry, 256>, 8>& t, const uint8_t* p, size_t n, uint32_t c) {
  while (n >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= c;
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n--) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c;
}
}  // namespace

uint32_t Crc32Sliced(const uint8_t* p, size_t n, uint32_t crc) { return Sliced(Tables32().t, p, n, crc); }
uint32_t Crc16Sliced(const uint8_t* p, size_t n, uint32_t crc) { return Sliced(Tables16(), p, n, crc & 0xFFFF); }

namespace {
// The fastest routine this processor runs, chosen once.
const CrcVariant& Best() {
  static const CrcVariant& best = [&]() -> const CrcVariant& {
    const CrcVariant* pick = nullptr;
    for (const CrcVariant& v : CrcVariants())
      if (v.supported()) pick = &v;
    return *pick;
  }();
  return best;
}
}  // namespace

void Crc32Buffer(const void* buffer, ptrdiff_t length, uint32_t& crc) {
  if (length <= 0) return;
  if (length < 64) {
    // A few bytes (tiny entries): the table routine costs less than setting up a wide one.
    crc = Crc32Sliced(static_cast<const uint8_t*>(buffer), static_cast<size_t>(length), crc);
    return;
  }
  crc = Best().crc32(static_cast<const uint8_t*>(buffer), static_cast<size_t>(length), crc);
}

void Crc16Buffer(const void* buffer, ptrdiff_t length, uint32_t& crc) {
  if (length <= 0) return;
  crc = Best().crc16(static_cast<const uint8_t*>(buffer), static_cast<size_t>(length), crc & 0xFFFF);
}

uint32_t Crc32Of(const void* buffer, size_t length) {
  uint32_t c = 0xFFFFFFFFu;
  Crc32Buffer(buffer, static_cast<ptrdiff_t>(length), c);
  return ~c;
}

}  // namespace engine
