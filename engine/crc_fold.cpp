// CRC by carry-less multiplication: the buffer is folded 16 bytes at a time into a 128-bit
// remainder that is congruent to the data read so far, and the last 16 bytes of that remainder
// are run through the table routine. One routine serves CRC-32 and CRC-16: only the polynomial
// and so the folding constants differ.
//
// Bit order: both CRCs are reflected, so the first bit of the data (bit 0 of its first byte) is
// the highest power. A 128-bit block loaded from memory holds x^127 in bit 0; its low quadword
// L holds the powers 127..64 and its high quadword H the powers 63..0. Moving a block D bits
// further along the message multiplies it by x^D, and
//   (L x^64 + H) x^D  =  L x^(64+D) + H x^D  ==  L (x^(64+D) mod P) + H (x^D mod P)   (mod P),
// each product at most 64 + 32 bits wide, so the sum fits a block again.
#include "engine/crc_fold.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PARCELON_CRC_CLMUL 1
#else
#define PARCELON_CRC_CLMUL 0
#endif

namespace engine {

namespace {

bool Always() { return true; }

uint32_t Crc32SlicedUpdate(const uint8_t* p, size_t n, uint32_t crc) { return Crc32Sliced(p, n, crc); }
uint32_t Crc16SlicedUpdate(const uint8_t* p, size_t n, uint32_t crc) { return Crc16Sliced(p, n, crc); }

#if PARCELON_CRC_CLMUL

// A CRC polynomial of `Width` bits, written without its top term, in the usual (not reflected)
// order: bit m is the coefficient of x^m.
template <unsigned Width, uint32_t Low>
struct Poly {
  static constexpr unsigned width = Width;
  static constexpr uint64_t low = Low;

  static constexpr uint64_t XPowMod(unsigned n) {
    uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
      r <<= 1;
      if (r >> Width) r ^= (uint64_t{1} << Width) | low;
    }
    return r;
  }
  static constexpr uint64_t Reverse64(uint64_t v) {
    uint64_t r = 0;
    for (int i = 0; i < 64; ++i) r |= ((v >> i) & 1) << (63 - i);
    return r;
  }
  // The multiplier for x^e mod P as the instruction wants it. The product of two reflected
  // quadwords lands one place short of the reflected 128-bit product, so the constant carries
  // x^(e-1) mod P (times x that is x^e again), bit m of it in bit 63 - m.
  static constexpr uint64_t K(unsigned e) { return Reverse64(XPowMod(e - 1)); }
};

using Crc32Poly = Poly<32, 0x04C11DB7u>;  // reflected 0xEDB88320
using Crc16Poly = Poly<16, 0x8005u>;      // reflected 0xA001

template <class P>
uint32_t TableUpdate(const uint8_t* p, size_t n, uint32_t crc) {
  return P::width == 32 ? Crc32Sliced(p, n, crc) : Crc16Sliced(p, n, crc);
}

// Multiplies each half of `a` by its constant in `k` (low by low, high by high) and adds them.
#define PARCELON_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

PARCELON_CLMUL_TARGET inline __m128i Load128(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

PARCELON_CLMUL_TARGET inline __m128i Fold128(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11));
}

// The multipliers that move a block `Distance` bits along, worked out by the compiler.
template <class P, unsigned Distance>
PARCELON_CLMUL_TARGET inline __m128i Constants128() {
  constexpr uint64_t lo = P::K(64 + Distance), hi = P::K(Distance);
  return _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
}

// Folds the remaining whole blocks into `acc`, then reduces it and the tail with the table.
template <class P>
PARCELON_CLMUL_TARGET uint32_t Finish(__m128i acc, const uint8_t* p, size_t n) {
  const __m128i k128 = Constants128<P, 128>();
  for (; n >= 16; p += 16, n -= 16)
    acc = _mm_xor_si128(Fold128(acc, k128), Load128(p));
  alignas(16) uint8_t rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), acc);
  // With the register at 0, the table routine gives rest x^W mod P: the CRC of all folded data.
  return TableUpdate<P>(p, n, TableUpdate<P>(rest, 16, 0));
}

// Four independent blocks 64 bytes apart, so the multiplications overlap.
template <class P>
PARCELON_CLMUL_TARGET uint32_t FoldPclmul(const uint8_t* p, size_t n, uint32_t crc) {
  if (n < 128) return TableUpdate<P>(p, n, crc);
  // The register's bits are the first bits of the data to come: xor it into the first bytes.
  __m128i x0 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load128(p + 16), x2 = Load128(p + 32), x3 = Load128(p + 48);
  p += 64;
  n -= 64;
  const __m128i k512 = Constants128<P, 512>();
  for (; n >= 64; p += 64, n -= 64) {
    x0 = _mm_xor_si128(Fold128(x0, k512), Load128(p));
    x1 = _mm_xor_si128(Fold128(x1, k512), Load128(p + 16));
    x2 = _mm_xor_si128(Fold128(x2, k512), Load128(p + 32));
    x3 = _mm_xor_si128(Fold128(x3, k512), Load128(p + 48));
  }
  const __m128i k128 = Constants128<P, 128>();
  __m128i acc = _mm_xor_si128(Fold128(x0, k128), x1);
  acc = _mm_xor_si128(Fold128(acc, k128), x2);
  acc = _mm_xor_si128(Fold128(acc, k128), x3);
  return Finish<P>(acc, p, n);
}

#define PARCELON_VCLMUL_TARGET __attribute__((target("pclmul,sse4.1,avx2,vpclmulqdq")))

PARCELON_VCLMUL_TARGET inline __m256i Load256(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

PARCELON_VCLMUL_TARGET inline __m256i Fold256(__m256i a, __m256i k) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(a, k, 0x00), _mm256_clmulepi64_epi128(a, k, 0x11));
}

template <class P, unsigned Distance>
PARCELON_VCLMUL_TARGET inline __m256i Constants256() {
  constexpr auto lo = static_cast<long long>(P::K(64 + Distance)), hi = static_cast<long long>(P::K(Distance));
  return _mm256_set_epi64x(hi, lo, hi, lo);
}

// The same with two blocks per register: four registers 128 bytes apart.
template <class P>
PARCELON_VCLMUL_TARGET uint32_t FoldVpclmul(const uint8_t* p, size_t n, uint32_t crc) {
  if (n < 256) return FoldPclmul<P>(p, n, crc);
  __m256i y0 = _mm256_xor_si256(Load256(p), _mm256_set_epi32(0, 0, 0, 0, 0, 0, 0, static_cast<int>(crc)));
  __m256i y1 = Load256(p + 32), y2 = Load256(p + 64), y3 = Load256(p + 96);
  p += 128;
  n -= 128;
  const __m256i k1024 = Constants256<P, 1024>();
  for (; n >= 128; p += 128, n -= 128) {
    y0 = _mm256_xor_si256(Fold256(y0, k1024), Load256(p));
    y1 = _mm256_xor_si256(Fold256(y1, k1024), Load256(p + 32));
    y2 = _mm256_xor_si256(Fold256(y2, k1024), Load256(p + 64));
    y3 = _mm256_xor_si256(Fold256(y3, k1024), Load256(p + 96));
  }
  const __m256i k256 = Constants256<P, 256>();
  __m256i y = _mm256_xor_si256(Fold256(y0, k256), y1);
  y = _mm256_xor_si256(Fold256(y, k256), y2);
  y = _mm256_xor_si256(Fold256(y, k256), y3);
  const __m128i acc =
      _mm_xor_si128(Fold128(_mm256_castsi256_si128(y), Constants128<P, 128>()), _mm256_extracti128_si256(y, 1));
  return Finish<P>(acc, p, n);
}

bool HasPclmul() { return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"); }
// AVX2 is only reported when the system saves the wide registers.
bool HasVpclmul() { return HasPclmul() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq"); }

#endif

const CrcVariant kVariants[] = {
    {"slice-by-8", Always, Crc32SlicedUpdate, Crc16SlicedUpdate},
#if PARCELON_CRC_CLMUL
    {"pclmulqdq", HasPclmul, FoldPclmul<Crc32Poly>, FoldPclmul<Crc16Poly>},
    {"vpclmulqdq", HasVpclmul, FoldVpclmul<Crc32Poly>, FoldVpclmul<Crc16Poly>},
#endif
};

}  // namespace

std::span<const CrcVariant> CrcVariants() { return kVariants; }

}  // namespace engine
