#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "engine/codec/zip_crypt.h"
#include "engine/crc.h"
#include "engine/crc_fold.h"

namespace engine_tests::crc {

using namespace engine;

TEST(Crc, PublishedCheckValues) {
  const std::string digits = "123456789";
  uint32_t c32 = 0xFFFFFFFFu;
  Crc32Buffer(digits.data(), digits.size(), c32);
  EXPECT_EQ(~c32, 0xCBF43926u);
  uint32_t c16 = 0;
  Crc16Buffer(digits.data(), digits.size(), c16);
  EXPECT_EQ(c16, 0xBB3Du);
  // The sliced loop and the byte loop agree at every length and alignment.
  std::string text(1000, 'x');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 + 3);
  for (size_t len : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 999u}) {
    uint32_t a = 0xFFFFFFFFu, b = 0xFFFFFFFFu;
    Crc32Buffer(text.data() + 1, len, a);
    for (size_t i = 0; i < len; ++i) b = UpdateCrc32(static_cast<uint8_t>(text[1 + i]), b);
    EXPECT_EQ(a, b) << len;
  }
}

namespace {
// CRC-16/ARC bit by bit, straight from its definition.
uint32_t Crc16Bitwise(const uint8_t* p, size_t n, uint32_t c) {
  while (n--) {
    c ^= *p++;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
  }
  return c;
}

// The same a byte at a time: the register's low byte with the next data byte picks the bitwise
// definition's result for that byte (a table made from Crc16Bitwise), eight times faster.
uint32_t Crc16ByBytes(const uint8_t* p, size_t n, uint32_t c) {
  static const auto table = [] {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      const uint8_t zero = 0;
      t[i] = static_cast<uint16_t>(Crc16Bitwise(&zero, 1, i));
    }
    return t;
  }();
  while (n--) c = (c >> 8) ^ table[(c ^ *p++) & 0xFF];
  return c;
}
}  // namespace

// Every routine this processor runs (the table one always, the carry-less multiplication ones
// where present) against the check values, zlib's crc32 and the bitwise CRC-16 at random
// lengths, alignments and start registers: short buffers, the edges of the folding loops and
// long ones.
TEST(Crc, EveryVariantAgreesWithZlibAndTheDefinition) {
  std::mt19937 gen(20);
  std::vector<uint8_t> data(1 << 20);
  for (auto& b : data) b = static_cast<uint8_t>(gen());
  const std::string digits = "123456789";
  const auto* d = reinterpret_cast<const uint8_t*>(digits.data());
  int ran = 0;
  for (const CrcVariant& v : CrcVariants()) {
    if (!v.supported()) continue;
    ++ran;
    SCOPED_TRACE(v.name);
    EXPECT_EQ(~v.crc32(d, 9, 0xFFFFFFFFu), 0xCBF43926u);
    EXPECT_EQ(v.crc16(d, 9, 0), 0xBB3Du);
    EXPECT_EQ(v.crc32(d, 0, 0x1234u), 0x1234u);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 600; ++n) lengths.push_back(n);
    for (int i = 0; i < 300; ++i) lengths.push_back(gen() % data.size());
    lengths.push_back(data.size() - 64);
    for (size_t n : lengths) {
      const size_t off = gen() % 64;
      if (off + n > data.size()) continue;
      const uint32_t start = static_cast<uint32_t>(gen());
      const uint8_t* p = data.data() + off;
      const uint32_t zlib = static_cast<uint32_t>(crc32(start, p, static_cast<uInt>(n)));
      ASSERT_EQ(~v.crc32(p, n, ~start), zlib) << "length " << n << " offset " << off;
      const uint32_t want = n <= 4096 ? Crc16Bitwise(p, n, start & 0xFFFF) : Crc16ByBytes(p, n, start & 0xFFFF);
      ASSERT_EQ(v.crc16(p, n, start & 0xFFFF), want) << "length " << n;
    }
  }
  EXPECT_GE(ran, 1);
  // The public routines take whichever one is best, in pieces as the extractors feed them.
  uint32_t c32 = 0xFFFFFFFFu, c16 = 0;
  for (size_t off = 0, step = 1; off < data.size(); off += step, step = step * 3 + 1) {
    const size_t n = std::min(step, data.size() - off);
    Crc32Buffer(data.data() + off, static_cast<ptrdiff_t>(n), c32);
    Crc16Buffer(data.data() + off, static_cast<ptrdiff_t>(n), c16);
  }
  EXPECT_EQ(~c32, static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))));
  EXPECT_EQ(c16, Crc16ByBytes(data.data(), data.size(), 0));
}

TEST(ZipCrypt, HeaderRoundTripAndChecks) {
  ZipKeys enc, enc2, dec;
  auto h1 = MakeZipCryptHeader("secret", 0xAB123456u, enc);
  auto h2 = MakeZipCryptHeader("secret", 0xAB123456u, enc2);
  EXPECT_NE(std::string(h1.begin(), h1.begin() + 10), std::string(h2.begin(), h2.begin() + 10));
  EXPECT_TRUE(CheckZipCryptHeader(h1.data(), 12, 0, "secret", 0, 0xAB123456u, dec));
  EXPECT_TRUE(CheckZipCryptHeader(h2.data(), 12, 0, "secret", 0, 0xAB123456u, dec));
  EXPECT_FALSE(CheckZipCryptHeader(h1.data(), 12, 0, "", 0, 0xAB123456u, dec));
  // With bit 3 set the check byte is the time's high byte.
  EXPECT_TRUE(CheckZipCryptHeader(h1.data(), 12, 0x08, "secret", 0xAB00, 0, dec));
  // Data encrypted after the header decrypts with the keys the check left.
  std::string data = "hello, world";
  std::string buf = data;
  enc.EncryptBuffer(reinterpret_cast<uint8_t*>(buf.data()), buf.size());
  ASSERT_TRUE(CheckZipCryptHeader(h1.data(), 12, 0, "secret", 0, 0xAB123456u, dec));
  dec.DecryptBuffer(reinterpret_cast<uint8_t*>(buf.data()), buf.size());
  EXPECT_EQ(buf, data);
}

}  // namespace engine_tests::crc
