/*
 * Decodes the fields of one 512-byte TAR header block and the checks around it. TarNumber reads
 * octal or base-256 numbers and also serves the checksum test. ParseTarHeader rules out an
 * all-zero block, runs that test, and only then takes the size, time, type and names.
 * TarRestIsZero and TarDataSize help the caller place the next header.
 */
#include "engine/formats/tar/tar_header.h"

#include <cstring>

namespace engine {

namespace {

constexpr size_t kChecksumAt = 148, kChecksumWidth = 8;

// A text field up to its first zero byte.
std::string Field(const uint8_t* p, size_t width) {
  size_t len = 0;
  while (len < width && p[len]) ++len;
  // Without a zero byte, the whole width is taken.
  return std::string(reinterpret_cast<const char*>(p), len);
}

std::optional<int64_t> Base256(const uint8_t* p, size_t width) {
  const bool negative = p[0] & 0x40;
  // The caller has seen the top bit; 0x40 is the sign, and the low six bits start the value.
  uint64_t v = p[0] & 0x3F;
  for (size_t i = 1; i < width; ++i) {
    // Stops before a shift would push set bits past 64 bits.
    if (v > (UINT64_MAX >> 8)) return std::nullopt;
    v = (v << 8) | p[i];
  }
  if (negative) {
    // Two's complement over the field's width; only values that fit 64 bits are taken.
    if (width > 8) return std::nullopt;
    // Sets every bit above the field's value bits: for width 8 the value has 62 bits, so bits 62
    // and 63 are set.
    return static_cast<int64_t>(v | (~0ull << (8 * width - 2)));
  }
  if (v > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(v);
}

}  // namespace

std::optional<int64_t> TarNumber(const uint8_t* p, size_t width) {
  if (width == 0) return std::nullopt;
  if (p[0] & 0x80) return Base256(p, width);
  size_t i = 0;
  while (i < width && (p[i] == ' ' || p[i] == 0)) ++i;
  // Leading blanks and zero bytes are skipped, so an all-blank field reads as 0.
  uint64_t v = 0;
  for (; i < width && p[i] >= '0' && p[i] <= '7'; ++i) {
    // Keeps v within INT64_MAX after the next shift. Example: "0000644" followed by a zero byte
    // reads as 420.
    if (v > (static_cast<uint64_t>(INT64_MAX) >> 3)) return std::nullopt;
    v = (v << 3) | static_cast<uint64_t>(p[i] - '0');
  }
  // After the digits only a blank, a zero byte or the field's end may come, so "12x" is rejected.
  if (i < width && p[i] != ' ' && p[i] != 0) return std::nullopt;
  return static_cast<int64_t>(v);
}

bool TarChecksumValid(const uint8_t* h) {
  auto stored = TarNumber(h + kChecksumAt, kChecksumWidth);
  if (!stored) return false;
  int64_t unsignedSum = 0, signedSum = 0;
  for (size_t i = 0; i < kTarBlock; ++i) {
    // Example: an all-zero block reads a stored checksum of 0 against a sum of eight blanks, 256,
    // and fails.
    const uint8_t c = (i >= kChecksumAt && i < kChecksumAt + kChecksumWidth) ? ' ' : h[i];
    unsignedSum += c;
    signedSum += static_cast<int8_t>(c);
  }
  return *stored == unsignedSum || *stored == signedSum;
}

bool TarBlockIsZero(const uint8_t* block) {
  for (size_t i = 0; i < kTarBlock; ++i)
    if (block[i]) return false;
  return true;
}

bool TarRestIsZero(ByteSource& src, int64_t pos) {
  const int64_t left = src.Size() - pos;
  if (left <= 0) return true;
  // A full block or more left is not a trailing remainder.
  if (left >= kTarBlock) return false;
  uint8_t rest[kTarBlock];
  // A failed read counts as not zero.
  if (!src.ReadExact(pos, rest, static_cast<size_t>(left))) return false;
  for (int64_t i = 0; i < left; ++i)
    if (rest[i]) return false;
  return true;
}

TarHeaderStatus ParseTarHeader(const uint8_t* b, TarHeader& h) {
  // Cleared first, so a rejected block leaves default fields.
  h = TarHeader{};
  if (TarBlockIsZero(b)) return TarHeaderStatus::ZeroBlock;
  if (!TarChecksumValid(b)) return TarHeaderStatus::BadChecksum;
  auto size = TarNumber(b + 124, 12);
  if (!size || *size < 0) return TarHeaderStatus::BadField;
  h.size = *size;
  // An unreadable time leaves mtime empty and does not reject the header.
  h.mtime = TarNumber(b + 136, 12);
  h.type = static_cast<char>(b[156]);
  h.name = Field(b, 100);
  h.linkName = Field(b + 157, 100);
  // POSIX ustar keeps the front of a long path in the prefix field; GNU's magic ("ustar  ")
  // uses those bytes for other things.
  if (std::memcmp(b + 257, "ustar\0", 6) == 0 && b[345] != 0) h.name = Field(b + 345, 155) + "/" + h.name;
  // Only type 'S' headers read these GNU sparse fields; other types keep the defaults.
  if (h.type == tar_type::kGnuSparse) {
    h.sparseExtended = b[482] != 0;
    h.sparseRealSize = TarNumber(b + 483, 12);
  }
  return TarHeaderStatus::Ok;
}

bool TarSparseExtensionContinues(const uint8_t* block) { return block[504] != 0; }

int64_t TarDataSize(char type, int64_t size) {
  using namespace tar_type;
  switch (type) {
    case kSymLink:
    case kCharDevice:
    case kBlockDevice:
    case kFolder:
    case kFifo:
      return 0;
    default:
      // Hard links and every other type keep their size field.
      return size;
  }
}

}  // namespace engine
