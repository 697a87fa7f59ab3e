#include "engine/codec/huffman_table.h"

#include "tests/engine/deflate_test_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace engine_tests::huffman_table {
using namespace engine;
namespace {

using test::CanonicalCodes;

// The stream bits of a code: its first bit is the lowest.
uint32_t StreamBits(unsigned code, unsigned len) {
  uint32_t r = 0;
  for (unsigned i = 0; i < len; ++i) r |= ((code >> (len - 1 - i)) & 1u) << i;
  return r;
}

TEST(HuffmanTable, ResultCodes) {
  struct Case {
    std::vector<uint8_t> lengths;
    HuffResult result;
  } cases[] = {
      {{1, 1}, kHuffComplete},
      {{2, 1, 3, 3}, kHuffComplete},
      {{0, 0, 0}, kHuffComplete},         // no codes at all
      {{0, 1, 0}, kHuffComplete},         // one code of length 1
      {{0, 2, 0}, kHuffIncomplete},       // one code, longer
      {{2, 2, 2}, kHuffIncomplete},
      {{1, 1, 1}, kHuffOverSubscribed},
      {{1, 2, 2, 3}, kHuffOverSubscribed},
      {{1, 17}, kHuffOverSubscribed},     // beyond the longest length
      // Lengths are read a word of eight at a time: used and too long ones at the ends of words
      // and after the last whole word.
      {{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, kHuffComplete},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, kHuffComplete},
      {{17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, kHuffOverSubscribed},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 17, 0, 0, 0, 0, 0, 0, 1}, kHuffOverSubscribed},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 1}, kHuffOverSubscribed},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 255}, kHuffOverSubscribed},
      {{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kHuffOverSubscribed},
  };
  for (const auto& c : cases) {
    HuffmanTable t;
    EXPECT_EQ(BuildHuffmanTables(c.lengths.data(), static_cast<unsigned>(c.lengths.size()), nullptr,
                                 9, t),
              c.result)
        << ::testing::PrintToString(c.lengths);
  }
}

TEST(HuffmanTable, EmptySetDecodesAsInvalid) {
  const uint8_t lengths[4] = {};
  HuffmanTable t;
  ASSERT_EQ(BuildHuffmanTables(lengths, 4, nullptr, 7, t), kHuffComplete);
  unsigned len = 0;
  for (uint32_t bits : {0u, 1u, 0xFFFFu}) EXPECT_TRUE(t.Decode(bits, len) & kHuffInvalid);
}

TEST(HuffmanTable, IncompleteSetMarksUnusedSlotsInvalid) {
  const uint8_t lengths[] = {2, 2, 2};  // codes 00, 01, 10; 11 unused
  HuffmanTable t;
  ASSERT_EQ(BuildHuffmanTables(lengths, 3, nullptr, 5, t), kHuffIncomplete);
  EXPECT_EQ(t.width, 2u);  // clamped to the longest length
  unsigned len = 0;
  EXPECT_TRUE(t.Decode(StreamBits(3, 2), len) & kHuffInvalid);
  EXPECT_EQ(HuffValue(t.Decode(StreamBits(2, 2), len)), 2u);
  EXPECT_EQ(len, 2u);
}

// Random complete and incomplete codes up to length 16, every primary width: each symbol's code
// decodes to that symbol and length, whatever bits follow it; payloads come through untouched.
TEST(HuffmanTable, EveryCodeDecodesAtEveryWidth) {
  std::mt19937 rng(1951);
  for (int round = 0; round < 200; ++round) {
    const unsigned count = 2 + rng() % 300;
    // Grow lengths until the code is complete (Kraft sum 1) or a random stop leaves it short.
    std::vector<uint8_t> lengths(count, 0);
    uint64_t space = uint64_t{1} << 16;  // code space in units of 2^-16
    const bool incomplete = round % 3 == 0;
    for (unsigned s = 0; s < count && space; ++s) {
      if (rng() % 4 == 0) continue;
      unsigned l = 1 + rng() % 16;
      while ((uint64_t{1} << (16 - l)) > space) ++l;
      lengths[s] = static_cast<uint8_t>(l);
      space -= uint64_t{1} << (16 - l);
    }
    // Fill what is left with the longest fitting codes on fresh symbols, when wanted.
    while (!incomplete && space) {
      unsigned l = 1;
      while ((uint64_t{1} << (16 - l)) > space) ++l;
      lengths.push_back(static_cast<uint8_t>(l));
      space -= uint64_t{1} << (16 - l);
    }
    const auto codes = CanonicalCodes(lengths);
    std::vector<uint32_t> payloads(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s) payloads[s] = HuffPayload(s * 7 % 65536, s % 14, kHuffLiteral);
    for (unsigned width = 1; width <= 16; width += 3) {
      HuffmanTable t;
      HuffResult r = BuildHuffmanTables(lengths.data(), static_cast<unsigned>(lengths.size()),
                                        payloads.data(), width, t);
      size_t used = 0;
      for (uint8_t l : lengths) used += l != 0;
      if (used == 0) continue;
      ASSERT_EQ(r, space == 0 || (used == 1 && std::count(lengths.begin(), lengths.end(), 1) == 1)
                       ? kHuffComplete
                       : kHuffIncomplete);
      for (size_t s = 0; s < lengths.size(); ++s) {
        if (!lengths[s]) continue;
        const uint32_t bits = StreamBits(codes[s], lengths[s]) | (rng() << lengths[s]);
        unsigned len = 0;
        const uint32_t e = t.Decode(bits & 0xFFFF, len);
        ASSERT_EQ(len, lengths[s]) << "round " << round << " width " << width << " symbol " << s;
        ASSERT_EQ(e & ~0x1Fu, payloads[s]) << "round " << round << " symbol " << s;
      }
      // The same code for an MSB-first stream: the code stands on top of the next 16 bits.
      HuffmanTable m;
      ASSERT_EQ(BuildHuffmanTables(lengths.data(), static_cast<unsigned>(lengths.size()), payloads.data(), width,
                                   m, HuffBitOrder::MsbFirst),
                r);
      for (size_t s = 0; s < lengths.size(); ++s) {
        if (!lengths[s]) continue;
        const uint32_t bits = (codes[s] << (16 - lengths[s])) | (rng() & ((1u << (16 - lengths[s])) - 1));
        unsigned len = 0;
        const uint32_t e = m.DecodeMsb(bits, len);
        ASSERT_EQ(len, lengths[s]) << "MSB round " << round << " width " << width << " symbol " << s;
        ASSERT_EQ(e & ~0x1Fu, payloads[s]) << "MSB round " << round << " symbol " << s;
      }
    }
  }
}

// The Deflate layout: exactly 2^width primary slots whatever the lengths (also for one code,
// or none), and each code's length both added to the payload's low byte and at bits 8-11.
TEST(HuffmanTable, DeflateLayoutKeepsItsWidthAndBothLengths) {
  std::mt19937 rng(1952);
  const std::vector<std::vector<uint8_t>> fixedCases = {{}, {0, 0}, {1}, {0, 1, 0}, {2, 2, 2}, {1, 2, 3, 3}};
  for (int round = 0; round < 150 + static_cast<int>(fixedCases.size()); ++round) {
    std::vector<uint8_t> lengths;
    if (round < static_cast<int>(fixedCases.size())) {
      lengths = fixedCases[round];
    } else {
      // Random codes up to length 15, complete or not.
      uint64_t space = uint64_t{1} << 15;
      const unsigned count = 1 + rng() % 300;
      for (unsigned s = 0; s < count && space; ++s) {
        unsigned l = rng() % 4 == 0 ? 0 : 1 + rng() % 15;
        while (l && (uint64_t{1} << (15 - l)) > space) ++l;
        if (l > 15) l = 0;
        lengths.push_back(static_cast<uint8_t>(l));
        if (l) space -= uint64_t{1} << (15 - l);
      }
    }
    const auto codes = CanonicalCodes(lengths);
    std::vector<uint32_t> payloads(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
      payloads[s] = HuffPayload(s * 5 % 65536, 0, s % 2 ? kHuffLiteral : 0) | (s % 14);
    for (unsigned width : {7u, 8u, 11u}) {
      SCOPED_TRACE("round " + std::to_string(round) + " width " + std::to_string(width));
      HuffmanTable t;
      const HuffResult r = BuildHuffmanTables(lengths.data(), static_cast<unsigned>(lengths.size()), payloads.data(),
                                              width, t, HuffBitOrder::LsbFirst, HuffLayout::Deflate);
      ASSERT_NE(r, kHuffOverSubscribed);
      ASSERT_EQ(t.width, width);
      ASSERT_GE(t.entries.size(), size_t{1} << width);
      for (size_t s = 0; s < lengths.size(); ++s) {
        if (!lengths[s]) continue;
        const uint32_t bits = StreamBits(codes[s], lengths[s]) | (rng() << lengths[s]);
        uint32_t e = t.entries[bits & ((1u << width) - 1)];
        unsigned len = lengths[s];
        uint32_t rest = bits;
        if (e & kHuffLink) {
          ASSERT_EQ(e & 0xFF, width);
          rest >>= width;
          len -= width;
          e = t.entries[HuffValue(e) + (rest & ((1u << HuffExtra(e)) - 1))];
        }
        ASSERT_EQ((e >> 8) & 0xF, len) << "symbol " << s;
        ASSERT_EQ(e & 0xFF, len + s % 14) << "symbol " << s;
        ASSERT_EQ(e & ~0xFFFu, payloads[s] & ~0xFFu) << "symbol " << s;
      }
    }
  }
  // Lengths above 15 do not fit the layout.
  const uint8_t tooLong[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16};
  HuffmanTable t;
  EXPECT_EQ(BuildHuffmanTables(tooLong, 17, nullptr, 9, t, HuffBitOrder::LsbFirst, HuffLayout::Deflate),
            kHuffOverSubscribed);
  EXPECT_EQ(BuildHuffmanTables(tooLong, 17, nullptr, 9, t), kHuffComplete);
}

// A short text's literal set: a few dozen codes spread over a large alphabet with long runs of
// unused symbols between them. Every code decodes to its symbol and length.
TEST(HuffmanTable, SparseSetsDecode) {
  std::mt19937 rng(286);
  for (int round = 0; round < 300; ++round) {
    // A complete code: split random leaves of a code tree until it has `leaves` of them.
    const unsigned leaves = 2 + rng() % 40;
    std::vector<uint8_t> depths{1, 1};
    while (depths.size() < leaves) {
      const size_t at = rng() % depths.size();
      if (depths[at] == 15) continue;
      ++depths[at];
      depths.push_back(depths[at]);
    }
    const unsigned count = static_cast<unsigned>(depths.size()) + rng() % 300;
    std::vector<uint8_t> lengths(count, 0);
    std::vector<unsigned> slots(count);
    for (unsigned s = 0; s < count; ++s) slots[s] = s;
    std::shuffle(slots.begin(), slots.end(), rng);
    for (size_t k = 0; k < depths.size(); ++k) lengths[slots[k]] = depths[k];
    const auto codes = CanonicalCodes(lengths);
    for (unsigned width : {7u, 9u, 11u}) {
      HuffmanTable t;
      ASSERT_EQ(BuildHuffmanTables(lengths.data(), count, nullptr, width, t), kHuffComplete) << "round " << round;
      for (unsigned s = 0; s < count; ++s) {
        if (!lengths[s]) continue;
        const uint32_t bits = StreamBits(codes[s], lengths[s]) | (rng() << lengths[s]);
        unsigned len = 0;
        const uint32_t e = t.Decode(bits & 0xFFFF, len);
        ASSERT_EQ(len, lengths[s]) << "round " << round << " symbol " << s;
        ASSERT_EQ(HuffValue(e), s) << "round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace engine_tests::huffman_table
