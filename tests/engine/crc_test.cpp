#include <gtest/gtest.h>

#include <string>

#include "engine/crc.h"
#include "engine/formats/zip/zip_crypt.h"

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
