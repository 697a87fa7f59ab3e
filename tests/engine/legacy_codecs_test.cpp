#include <gtest/gtest.h>

#include <functional>

#include "bit_writer.h"
#include "engine/codec/explode.h"
#include "engine/codec/unreduce.h"
#include "engine/codec/unshrink.h"
#include "engine/messages.h"
#include "legacy_test_data.h"
#include "implode_encoder.h"
#include "reduce_encoder.h"
#include "shrink_encoder.h"

namespace engine_tests::legacy_codecs {

using namespace engine;
using namespace legacytest;

namespace {

using Decoder = std::function<void(EntryInput&, EntryOutput&, uint64_t)>;

std::vector<uint8_t> Decode(const Decoder& d, const std::vector<uint8_t>& packed, uint64_t size) {
  TrickleInput in(packed);
  MemoryOutput out;
  d(in, out, size);
  return out.bytes;
}

// Runs the decoder and returns the E_RAISE code (0 when none) and what was written.
int DecodeError(const Decoder& d, const std::vector<uint8_t>& packed, uint64_t size,
                std::vector<uint8_t>* written = nullptr) {
  MemoryInput in(packed);
  MemoryOutput out;
  int code = 0;
  try {
    d(in, out, size);
  } catch (const E_RAISE& e) {
    code = e.Code;
  }
  if (written) *written = out.bytes;
  return code;
}

Decoder UnreduceWith(int factor) {
  return [factor](EntryInput& i, EntryOutput& o, uint64_t n) { Unreduce(i, o, n, factor); };
}

Decoder ExplodeWith(uint16_t flags, std::vector<std::string>* warnings = nullptr) {
  return [flags, warnings](EntryInput& i, EntryOutput& o, uint64_t n) {
    Explode(i, o, n, flags, [warnings](const std::string& w) {
      if (warnings) warnings->push_back(w);
    });
  };
}

bool IsPrefix(const std::vector<uint8_t>& p, const std::vector<uint8_t>& whole) {
  return p.size() <= whole.size() && std::equal(p.begin(), p.end(), whole.begin());
}

}  // namespace

// ---------------------------------------------------------------- unshrink

TEST(Unshrink, DecodesEncoderOutputByteIdentical) {
  for (size_t clearEvery : {0u, 100u, 2000u}) {
    for (const auto& s : Samples()) {
      auto packed = testenc::Shrink(s.data, {clearEvery});
      EXPECT_EQ(Decode(Unshrink, packed, s.data.size()), s.data) << s.name << " clear " << clearEvery;
    }
  }
}

// The stream's first code, widening to 13 bits, partial clears and the code being defined.
TEST(Unshrink, HandMadeControlCodes) {
  testenc::BitWriter w;
  unsigned width = 9;
  auto code = [&](uint32_t c) { w.Put(c, width); };
  code('a');
  code('a');  // defines 257 = "aa"
  code(257);  // "aa"; defines 258 = "aa"
  code(259);  // being defined: previous string + its first byte = "aaa"
  code(256), code(1), ++width;  // 10-bit codes from here
  code('b');
  code(256), code(2);  // partial clear: frees the leaves 258 and 260; 259 has a child, so it stays
  code(257);  // still "aa"; the freed codes are reused lowest first: 258 = "ba"
  code(258);  // "ba"
  auto packed = w.Finish();
  EXPECT_EQ(Decode(Unshrink, packed, 100), Bytes("aaaaaaabaaba"));
}

TEST(Unshrink, RefusesDamagedStreams) {
  auto stream = [](std::initializer_list<std::pair<uint32_t, unsigned>> codes) {
    testenc::BitWriter w;
    for (auto [c, n] : codes) w.Put(c, n);
    return w.Finish();
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> packed;
    int error;
  } cases[] = {
      {"no first code", {}, msg::BadBlock},
      {"first code only 8 bits", {0x41}, msg::BadBlock},
      {"first code not a byte", stream({{300, 9}}), msg::BadBlock},
      {"unknown control code", stream({{'a', 9}, {256, 9}, {3, 9}}), msg::BadBlock},
      {"widened past 13 bits",
       stream({{'a', 9}, {256, 9}, {1, 9}, {256, 10}, {1, 10}, {256, 11}, {1, 11}, {256, 12}, {1, 12},
               {256, 13}, {1, 13}}),
       msg::InvalidCode},
      // Clear frees 257, the previous code: the next definition lands in 257 pointing at itself.
      {"code chain loops", stream({{'a', 9}, {257, 9}, {256, 9}, {2, 9}, {'a', 9}, {257, 9}}),
       msg::StackOverflow},
      // The previous code was freed, so "previous string plus first byte" has no string.
      {"previous code freed", stream({{'a', 9}, {257, 9}, {256, 9}, {2, 9}, {257, 9}}), msg::InvalidCode},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeError(Unshrink, c.packed, 1000, nullptr), c.error) << c.name;
}

// Cut streams end quietly with a prefix; a smaller size clamps the output.
TEST(Unshrink, TruncationAndSizeClamp) {
  auto data = WordSoup(30000, 7);
  auto packed = testenc::Shrink(data, {500});
  for (size_t cut : {size_t{2}, size_t{100}, packed.size() / 2, packed.size() - 1}) {
    std::vector<uint8_t> part(packed.begin(), packed.begin() + cut), out;
    EXPECT_EQ(DecodeError(Unshrink, part, data.size(), &out), 0) << cut;
    EXPECT_TRUE(IsPrefix(out, data)) << cut;
    EXPECT_LT(out.size(), data.size()) << cut;
  }
  for (uint64_t size : {uint64_t{0}, uint64_t{1}, uint64_t{12345}}) {
    auto out = Decode(Unshrink, packed, size);
    EXPECT_EQ(out, std::vector<uint8_t>(data.begin(), data.begin() + size)) << size;
  }
}

// ---------------------------------------------------------------- unreduce

TEST(Unreduce, DecodesEncoderOutputByteIdentical) {
  for (int factor = 1; factor <= 4; ++factor) {
    for (const auto& s : Samples()) {
      for (testenc::ReduceOptions o : {testenc::ReduceOptions{32, false}, testenc::ReduceOptions{5, true},
                                       testenc::ReduceOptions{0, false}}) {
        auto packed = testenc::Reduce(s.data, factor, o);
        EXPECT_EQ(Decode(UnreduceWith(factor), packed, s.data.size()), s.data)
            << s.name << " factor " << factor << " followers " << o.maxFollowers;
      }
    }
  }
}

// Made by hand from the format, independently of the test encoder (no reader here takes reduce).
TEST(Unreduce, HandMadeStream) {
  testenc::BitWriter w;
  // Follower sets, written for 255 down to 0: 'A' is followed by {'B', 'C', 'D'}, the rest empty.
  for (int i = 255; i >= 0; --i) {
    if (i == 'A') {
      w.Put(3, 6), w.Put('B', 8), w.Put('C', 8), w.Put('D', 8);
    } else {
      w.Put(0, 6);
    }
  }
  auto plain = [&](uint8_t b) { w.Put(b, 8); };  // last symbol's set empty
  // Factor 2: length mask 0x3F, distance high bits = V >> 6.
  plain(0x90), plain(0x40), plain(0x05);  // match at the start: 3 bytes from 256+5+1 back: zeros
  plain('A');
  w.Put(0, 1), w.Put(2, 2);  // follower index 2 of 'A': 'D'
  plain('x');
  plain(0x90), plain(0x02), plain(0x02);  // 5 bytes from 3 back: "ADxAD"
  plain(0x90), plain(0x00);               // an escaped 144
  plain(0x90), plain(0x3F), plain(0x01), plain(0x00);  // 0x3F + 1 + 3 = 67 copies of 144
  plain('A');
  w.Put(1, 1), plain('Z');  // not in 'A''s set: a flagged plain byte
  auto packed = w.Finish();
  std::vector<uint8_t> expect = {0, 0, 0, 'A', 'D', 'x', 'A', 'D', 'x', 'A', 'D', 0x90};
  expect.insert(expect.end(), 67, 0x90);
  expect.push_back('A');
  expect.push_back('Z');
  EXPECT_EQ(Decode(UnreduceWith(2), packed, expect.size()), expect);
  // The stream's last bits are padding: they may not add bytes past the size.
  EXPECT_EQ(Decode(UnreduceWith(2), packed, 1000), expect);
}

// Padding bits after the last symbol can read as more symbols (here: index 0 of a one-byte
// follower set); the size, not the end of the input, ends the entry.
TEST(Unreduce, PaddingBitsAddNothing) {
  testenc::BitWriter w;
  for (int i = 255; i >= 0; --i) {
    w.Put(i == 'A' || i == 'B' ? 1 : 0, 6);
    if (i == 'A' || i == 'B') w.Put('B', 8);
  }
  w.Put('A', 8);
  w.Put(0, 1), w.Put(0, 1);  // 'B', then six zero bits of padding follow
  auto packed = w.Finish();
  EXPECT_EQ(Decode(UnreduceWith(1), packed, 2), Bytes("AB"));
}

TEST(Unreduce, RefusesDamagedStreams) {
  auto withSets = [](unsigned setSize, std::initializer_list<std::pair<uint32_t, unsigned>> tail) {
    testenc::BitWriter w;
    for (int i = 255; i >= 0; --i) {
      w.Put(i == 0 ? setSize : 0, 6);
      for (unsigned j = 0; i == 0 && j < std::min(setSize, 40u); ++j) w.Put(j, 8);
    }
    for (auto [v, n] : tail) w.Put(v, n);
    return w.Finish();
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> packed;
    int factor, error;
  } cases[] = {
      {"follower set of 33", withSets(33, {}), 1, msg::BadBlock},
      {"follower set of 63", withSets(63, {}), 4, msg::BadBlock},
      {"index past the set", withSets(3, {{0, 1}, {3, 2}}), 2, msg::BadBlock},
      {"factor 0", withSets(0, {}), 0, msg::UnsupportedMethod},
      {"factor 5", withSets(0, {}), 5, msg::UnsupportedMethod},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeError(UnreduceWith(c.factor), c.packed, 100), c.error) << c.name;
}

TEST(Unreduce, TruncationAndSizeClamp) {
  auto data = WordSoup(20000, 9);
  auto packed = testenc::Reduce(data, 3);
  for (size_t cut : {size_t{0}, size_t{50}, packed.size() / 2, packed.size() - 1}) {
    std::vector<uint8_t> part(packed.begin(), packed.begin() + cut), out;
    EXPECT_EQ(DecodeError(UnreduceWith(3), part, data.size(), &out), 0) << cut;
    EXPECT_TRUE(IsPrefix(out, data)) << cut;
    EXPECT_LT(out.size(), data.size()) << cut;
  }
  for (uint64_t size : {uint64_t{0}, uint64_t{1}, uint64_t{7777}}) {
    auto out = Decode(UnreduceWith(3), packed, size);
    EXPECT_EQ(out, std::vector<uint8_t>(data.begin(), data.begin() + size)) << size;
  }
}

// ---------------------------------------------------------------- explode

TEST(Explode, DecodesEncoderOutputByteIdentical) {
  for (int flags = 0; flags < 4; ++flags) {
    for (bool flat : {false, true}) {
      for (const auto& s : Samples()) {
        testenc::ImplodeOptions o;
        o.window8k = flags & 1;
        o.literalTree = flags & 2;
        o.flatTrees = flat;
        o.zeroHistory = s.name == "zeros then text";
        auto packed = testenc::Implode(s.data, o);
        EXPECT_EQ(Decode(ExplodeWith(testenc::ImplodeFlags(o)), packed, s.data.size()), s.data)
            << s.name << " 8k " << o.window8k << " literal tree " << o.literalTree << " flat " << flat;
      }
    }
  }
}

// A last match running past the entry's size is cut at the size.
TEST(Explode, LastMatchClampedToSize) {
  auto data = Bytes("abcabcabcabcabcabcabc");
  for (bool lit : {false, true}) {
    testenc::ImplodeOptions o;
    o.literalTree = lit;
    o.overrunLastMatch = 40;
    auto packed = testenc::Implode(data, o);
    EXPECT_EQ(Decode(ExplodeWith(testenc::ImplodeFlags(o)), packed, data.size()), data);
  }
}

namespace {

// Two-tree stream with a 4096-byte window: length tree {2,2,2} leaves code 11 unused
// (Shannon-Fano: symbol 2 = 00, 1 = 01, 0 = 10), distance tree a single 1-bit code 0.
std::vector<uint8_t> IncompleteTreeStream(uint32_t lastLengthCode) {
  std::vector<uint8_t> out = testenc::PackTreeLengths({2, 2, 2});
  auto dist = testenc::PackTreeLengths({1});
  out.insert(out.end(), dist.begin(), dist.end());
  testenc::BitWriter w;
  w.Put(1, 1), w.Put('a', 8);
  w.Put(1, 1), w.Put('b', 8);
  w.Put(0, 1), w.Put(1, 6), w.PutMsbFirst(0, 1), w.PutMsbFirst(1, 2);  // distance 2, length 1 + 2
  w.Put(0, 1), w.Put(0, 6), w.PutMsbFirst(0, 1), w.PutMsbFirst(lastLengthCode, 2);  // distance 1
  auto bits = w.Finish();
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

}  // namespace

TEST(Explode, HandMadeIncompleteTree) {
  EXPECT_EQ(Decode(ExplodeWith(0), IncompleteTreeStream(2), 7), Bytes("ababaaa"));  // length 0 + 2
  std::vector<std::string> warnings;
  std::vector<uint8_t> out;
  EXPECT_EQ(DecodeError(ExplodeWith(0, &warnings), IncompleteTreeStream(3), 7, &out), msg::BadBlock);
  EXPECT_EQ(out, Bytes("ababa"));
  EXPECT_EQ(warnings, std::vector<std::string>{"Bad Shannon-Fano code encountered in file!"});
}

TEST(Explode, RefusesBadTrees) {
  auto stream = [](std::vector<std::vector<uint8_t>> trees) {
    std::vector<uint8_t> out;
    for (auto& t : trees) out.insert(out.end(), t.begin(), t.end());
    out.resize(out.size() + 16, 0x55);
    return out;
  };
  auto flat = [](size_t n, uint8_t len) { return testenc::PackTreeLengths(std::vector<uint8_t>(n, len)); };
  const std::string prefix = MessageText(msg::AmbiguousShannonFano);
  struct Case {
    const char* name;
    std::vector<uint8_t> packed;
    uint16_t flags;
    std::string warning;  // empty: none expected
  } cases[] = {
      {"length tree of 65 codes", stream({flat(65, 7), flat(64, 6)}), 0, ""},
      {"literal tree of 257 codes", stream({flat(257, 9), flat(64, 6), flat(64, 6)}), 4, ""},
      {"raw count byte 255 of 16-repeats", stream({{0xFF, 0xF5, 0xF5, 0xF5, 0xF5, 0xF5}}), 0, ""},
      {"a code prefixes another", stream({testenc::PackTreeLengths({1, 3}), flat(64, 6)}), 0, prefix},
      {"two codes coincide", stream({flat(64, 6), testenc::PackTreeLengths({1, 1, 1})}), 0, prefix + "!"},
      {"tree cut short", {0x05, 0x11}, 0, ""},
      {"no trees", {}, 2, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> warnings;
    EXPECT_EQ(DecodeError(ExplodeWith(c.flags, &warnings), c.packed, 100), msg::BadBlock) << c.name;
    EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
        << c.name;
  }
}

// Input that ends before the size is reached fails the entry; what came before stays.
TEST(Explode, TruncatedInputFails) {
  auto data = WordSoup(30000, 11);
  testenc::ImplodeOptions o;
  o.literalTree = true;
  o.window8k = true;
  auto packed = testenc::Implode(data, o);
  for (size_t cut : {size_t{0}, size_t{40}, packed.size() / 2, packed.size() - 1}) {
    std::vector<uint8_t> part(packed.begin(), packed.begin() + cut), out;
    EXPECT_EQ(DecodeError(ExplodeWith(6), part, data.size(), &out), msg::BadBlock) << cut;
    EXPECT_TRUE(IsPrefix(out, data)) << cut;
  }
  for (uint64_t size : {uint64_t{0}, uint64_t{1}, uint64_t{9999}}) {
    EXPECT_EQ(Decode(ExplodeWith(6), packed, size), std::vector<uint8_t>(data.begin(), data.begin() + size));
  }
}

// Noise as input: every decoder ends (by input end, size or error), never hangs or overruns.
TEST(LegacyCodecs, NoiseNeverHangs) {
  for (uint32_t seed = 0; seed < 300; ++seed) {
    auto noise = RandomBytes(1 + seed * 7 % 900, seed);
    for (const Decoder& d : {Decoder(Unshrink), UnreduceWith(1 + seed % 4), ExplodeWith(seed % 8)}) {
      std::vector<uint8_t> out;
      DecodeError(d, noise, 1 << 20, &out);
      EXPECT_LE(out.size(), size_t{1} << 20);
    }
  }
}

}  // namespace engine_tests::legacy_codecs
