#include <gtest/gtest.h>

#include <vector>

#include "engine/codec/bit_reader.h"

namespace engine_tests::bit_reader {

using namespace engine;

// Bits come least significant first, across byte and chunk boundaries.
TEST(BitReader, LsbFirstAcrossChunks) {
  std::vector<uint8_t> data = {0xA5, 0x3C, 0xFF, 0x01, 0x80};
  for (size_t chunk : {1u, 2u, 3u, 64u}) {
    MemoryInput in(data);
    BitReader br(in, 0, chunk);
    EXPECT_EQ(br.ReadBits(4), 0x5u);
    EXPECT_EQ(br.ReadBits(4), 0xAu);
    EXPECT_EQ(br.ReadBits(12), 0xF3Cu);
    EXPECT_TRUE(br.NeedBits(20));
    EXPECT_EQ(br.PeekBits(20), 0x8001Fu);
    br.DropBits(19);
    EXPECT_FALSE(br.AtEnd());
    EXPECT_EQ(br.ReadBits(1), 1u);
    EXPECT_TRUE(br.AtEnd());
    EXPECT_FALSE(br.Overread());
  }
}

// Past the end: peeking is free, consuming padding is counted (or throws in strict mode).
TEST(BitReader, EndOfInputPolicy) {
  std::vector<uint8_t> data = {0xFF};
  {
    MemoryInput in(data);
    BitReader br(in);
    EXPECT_FALSE(br.NeedBits(12));
    EXPECT_EQ(br.PeekBits(12), 0xFFu);
    br.DropBits(8);
    EXPECT_FALSE(br.Overread());
    EXPECT_EQ(br.ReadBits(5), 0u);
    EXPECT_EQ(br.OverreadBits(), 5u);
    EXPECT_EQ(br.ReadBits(32), 0u);
    EXPECT_EQ(br.OverreadBits(), 37u);
  }
  {
    MemoryInput in(data);
    BitReader br(in, msg::BadBlock);
    EXPECT_EQ(br.ReadBits(7), 0x7Fu);
    EXPECT_FALSE(br.NeedBits(9));
    try {
      br.ReadBits(2);
      FAIL() << "read past the end";
    } catch (const E_RAISE& e) {
      EXPECT_EQ(e.Code, msg::BadBlock);
    }
  }
  {
    MemoryInput in(nullptr, 0);
    BitReader br(in);
    EXPECT_TRUE(br.AtEnd());
    EXPECT_TRUE(br.NeedBits(0));
  }
}

// MSB-first: the first stream bit is the top bit of each byte, across chunk boundaries; zero bits
// past the end may be peeked, and consuming them is what Overread() reports.
TEST(MsbBitReader, MsbFirstAndEndOfInput) {
  std::vector<uint8_t> data = {0xA5, 0x3C, 0xFF, 0x01, 0x80, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  for (size_t chunk : {1u, 3u, 64u}) {
    MemoryInput in(data);
    MsbBitReader br(in, chunk);
    EXPECT_EQ(br.Read(4), 0xAu);
    EXPECT_EQ(br.Read(12), 0x53Cu);
    EXPECT_EQ(br.Read(9), 0x1FEu);
    EXPECT_EQ(br.Read(15), 0x0180u);
    EXPECT_EQ(br.Read(32), 0x12345678u);
    br.Refill();
    EXPECT_EQ(br.Peek(20), 0x9ABC0u);  // zero bits past the end
    EXPECT_EQ(br.Bits(16), 0x9ABCu);
    EXPECT_FALSE(br.Overread());
    EXPECT_EQ(br.Read(1), 0u);
    EXPECT_TRUE(br.Overread());
  }
}

// A hot loop's Cursor and the plain calls take turns on one stream, across chunk ends (where the
// Cursor may not refill) and into the zero padding past the input.
TEST(BitReader, CursorAndPlainCallsShareTheStream) {
  std::vector<uint8_t> data(300);
  uint32_t s = 7;
  for (auto& b : data) b = static_cast<uint8_t>((s = s * 1103515245 + 12345) >> 16);
  auto bitsAt = [&](size_t pos, unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i, ++pos)
      if (pos / 8 < data.size()) v |= static_cast<uint32_t>(data[pos / 8] >> (pos % 8) & 1) << i;
    return v;
  };
  for (size_t chunk : {1u, 7u, 8u, 13u, 64u, 1024u}) {
    MemoryInput in(data);
    BitReader br(in, 0, chunk);
    size_t pos = 0;
    for (unsigned step = 0; pos < data.size() * 8; ++step) {
      const unsigned n = 1 + step * 5 % 13;
      BitReader::Cursor c = br.Save();
      if (step % 3 && br.BufferEnd() - c.p >= 8) {
        if (c.count < n) c.Refill();
        ASSERT_EQ(c.Peek(n), bitsAt(pos, n)) << "chunk " << chunk << " bit " << pos;
        c.Drop(n);
        br.Restore(c);
      } else {
        ASSERT_EQ(br.ReadBits(n), bitsAt(pos, n)) << "chunk " << chunk << " bit " << pos;
      }
      pos += n;
    }
    EXPECT_EQ(br.OverreadBits(), pos - data.size() * 8) << chunk;
  }
}

}  // namespace engine_tests::bit_reader
