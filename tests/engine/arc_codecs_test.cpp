#include <gtest/gtest.h>

#include "arc_encoders.h"
#include "bit_writer.h"
#include "engine/codec/arj_fastest.h"
#include "engine/formats/arc/arc_methods.h"
#include "engine/messages.h"
#include "legacy_test_data.h"

namespace engine_tests::arc_codecs {

using namespace engine;
using namespace legacytest;

namespace {

std::vector<uint8_t> ArcDecoded(uint8_t method, const std::vector<uint8_t>& packed, uint64_t size) {
  TrickleInput in(packed);
  MemoryOutput out;
  ArcDecode(method, in, out, size);
  return out.bytes;
}

// The E_RAISE code of a decode (0 when none) and what it wrote.
int ArcError(uint8_t method, const std::vector<uint8_t>& packed, uint64_t size, std::vector<uint8_t>* written = nullptr) {
  MemoryInput in(packed);
  MemoryOutput out;
  int code = 0;
  try {
    ArcDecode(method, in, out, size);
  } catch (const E_RAISE& e) {
    code = e.Code;
  }
  if (written) *written = out.bytes;
  return code;
}

std::vector<uint8_t> Word(std::initializer_list<int> words) {
  std::vector<uint8_t> v;
  for (int w : words) {
    v.push_back(static_cast<uint8_t>(w));
    v.push_back(static_cast<uint8_t>(w >> 8));
  }
  return v;
}

}  // namespace

// Packed and crunched entries from the test encoders (checked by nomarch and lsar) come back
// byte for byte, whatever the input's chunking.
TEST(ArcDecode, EncoderOutputRoundTrips) {
  for (uint8_t method : {1, 2, 3, 5, 6, 7}) {
    for (const auto& s : Samples()) {
      std::vector<uint8_t> packed;
      ASSERT_TRUE(testenc::PackArcEntry(method, s.data, packed));
      EXPECT_EQ(ArcDecoded(method, packed, s.data.size()), s.data) << s.name << " method " << int(method);
    }
  }
}

// A crunched entry large enough to fill the 4096-entry table keeps decoding after it is full.
TEST(ArcDecode, CrunchPastAFullTable) {
  auto data = WordSoup(400000, 9);
  for (auto [method, hash] : {std::pair{5, CrunchHash::Old}, std::pair{7, CrunchHash::New}}) {
    auto packed = method == 5 ? testenc::Crunch(data, hash) : testenc::Crunch(testenc::Rle90Pack(data), hash);
    EXPECT_EQ(ArcDecoded(static_cast<uint8_t>(method), packed, data.size()), data) << method;
  }
}

TEST(ArcDecode, RunLengthCases) {
  struct Case {
    const char* what;
    std::vector<uint8_t> packed, plain;
  } cases[] = {
      {"run", {'A', 0x90, 4}, {'A', 'A', 'A', 'A'}},
      {"literal marker", {0x90, 0}, {0x90}},
      // The literal marker is not the byte a later run repeats.
      {"run after literal marker", {'B', 0x90, 0, 0x90, 3}, {'B', 0x90, 'B', 'B'}},
      {"count of one repeats nothing", {'C', 0x90, 1}, {'C'}},
      {"marker at the end", {'D', 0x90}, {'D'}},
  };
  for (const auto& c : cases) EXPECT_EQ(ArcDecoded(3, c.packed, 100), c.plain) << c.what;
}

// Output stops at the declared size however far the stream would expand.
TEST(ArcDecode, OutputClampedToDeclaredSize) {
  EXPECT_EQ(ArcDecoded(3, {'A', 0x90, 255, 'A', 0x90, 255}, 10), std::vector<uint8_t>(10, 'A'));
  auto data = WordSoup(5000, 1);
  auto packed = testenc::Crunch(data, CrunchHash::Old);
  EXPECT_EQ(ArcDecoded(5, packed, 100), std::vector<uint8_t>(data.begin(), data.begin() + 100));
}

TEST(ArcDecode, SqueezeTrees) {
  // Node 0: bit 0 -> 'a', bit 1 -> node 1; node 1: bit 0 -> 'b', bit 1 -> end.
  auto tree = Word({2, -1 - 'a', 1, -1 - 'b', -257});
  auto stream = tree;
  stream.push_back(0b00011010);  // 0 (a), 1 0 (b), 1 1 (end): read from the lowest bit
  EXPECT_EQ(ArcDecoded(4, stream, 100), Bytes("ab"));
  // No nodes: the end code at once.
  EXPECT_EQ(ArcDecoded(4, Word({0}), 100), std::vector<uint8_t>{});

  struct Bad {
    const char* what;
    std::vector<uint8_t> stream;
  } bad[] = {
      {"node count above 256", Word({257})},
      {"negative node count", Word({-1})},
      {"child beyond the node count", Word({1, 1, -1})},
      {"leaf below the end code", Word({1, -258, -1})},
      {"tree cut short", Word({2, -1, 1})},
  };
  for (const auto& b : bad) EXPECT_EQ(ArcError(4, b.stream, 100), msg::InvalidDecodeTree) << b.what;
}

TEST(ArcDecode, LzwRefusals) {
  // Method 8 names its code width first.
  EXPECT_EQ(ArcError(8, {11, 0x41, 0, 0}, 100), msg::IncorrectBits);
  // 9-bit codes, least significant bit first: 'A', then 300 while the next free code is 257.
  testenc::BitWriter w;
  w.Put('A', 9);
  w.Put(300, 9);
  std::vector<uint8_t> written;
  EXPECT_EQ(ArcError(9, w.Finish(), 100, &written), msg::InvalidCode);
  EXPECT_EQ(written, Bytes("A"));
  // The first code must be a byte.
  testenc::BitWriter first;
  first.Put(257, 9);
  EXPECT_EQ(ArcError(9, first.Finish(), 100), msg::InvalidCode);
}

TEST(ArcDecode, LzwKnownStream) {
  // "ABABABA": A, B, 257 (AB), 259 (ABA, the code being defined).
  testenc::BitWriter w;
  for (int c : {int{'A'}, int{'B'}, 257, 259}) w.Put(static_cast<uint32_t>(c), 9);
  EXPECT_EQ(ArcDecoded(9, w.Finish(), 100), Bytes("ABABABA"));
}

namespace {

constexpr int kGroupEnd = -1;

// 9-bit LZW codes as compress groups them: kGroupEnd pads the group of 8 codes out, as the
// encoder does after a clear.
std::vector<uint8_t> NineBitCodes(const std::vector<int>& codes, bool leadingBitsByte = false) {
  testenc::BitWriter w;
  if (leadingBitsByte) w.Put(12, 8);
  unsigned inGroup = 0;
  for (int c : codes) {
    if (c == kGroupEnd) {
      for (; inGroup % 8; ++inGroup) w.Put(0, 9);
      continue;
    }
    w.Put(static_cast<uint32_t>(c), 9);
    ++inGroup;
  }
  return w.Finish();
}

}  // namespace

// After a clear, code 256 is the code about to be defined: it takes its string from the table
// before the clear, whose entries the next codes replace one by one.
TEST(ArcDecode, LzwTableReusedThroughCode256) {
  // A, B, clear, 256 = B + B, 257 = BB + B.
  EXPECT_EQ(ArcDecoded(9, NineBitCodes({'A', 'B', 256, kGroupEnd, 256, 257}), 100), Bytes("ABBBBBB"));
  // 257..300 each extend a run of A; after the clear 256 links back to 300, and redefining
  // 257 and 258 closes a loop 258 -> 257 -> 256 -> 300 -> ... -> 258 that no string ends.
  std::vector<int> codes = {'A'};
  for (int c = 257; c <= 300; ++c) codes.push_back(c);
  codes.insert(codes.end(), {256, kGroupEnd, 256, 257, 258});
  EXPECT_EQ(ArcError(9, NineBitCodes(codes), 100000), msg::StackOverflow);
}

// Decoding stops at the declared size: a bad code after that is never reached, also when
// RLE90 stands between the codes and the output (method 8). A bad first code always counts.
TEST(ArcDecode, LzwBadCodePastTheDeclaredSize) {
  struct Case {
    uint8_t method;
    uint64_t size;
    int error;
  } cases[] = {
      {9, 3, 0}, {9, 4, msg::InvalidCode}, {8, 3, 0}, {8, 4, msg::InvalidCode},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> written;
    EXPECT_EQ(ArcError(c.method, NineBitCodes({'A', 'B', 'C', 300}, c.method == 8), c.size, &written), c.error)
        << int(c.method) << " " << c.size;
    EXPECT_EQ(written, Bytes("ABC")) << int(c.method) << " " << c.size;
  }
  for (uint8_t method : {8, 9})
    EXPECT_EQ(ArcError(method, NineBitCodes({300}, method == 8), 0), msg::InvalidCode) << int(method);
}

TEST(ArcDecode, CrunchRefusesAFirstCodeThatIsNoByte) {
  // Every single-byte string sits in a hashed slot; some slot stays free, and it cannot start.
  std::vector<bool> taken(4096);
  for (unsigned c = 0; c < 256; ++c) taken[CrunchHashSlot(CrunchHash::Old, 0xFFFF, c)] = true;
  unsigned freeSlot = 0;
  while (taken[freeSlot]) ++freeSlot;
  std::vector<uint8_t> stream = {static_cast<uint8_t>(freeSlot >> 4), static_cast<uint8_t>((freeSlot & 0xF) << 4)};
  EXPECT_EQ(ArcError(5, stream, 100), msg::InvalidCode);
}

TEST(ArcDecode, UnknownMethod) { EXPECT_EQ(ArcError(10, {1, 2, 3}, 100), msg::UnsupportedMethod); }

// ---------------------------------------------------------------- ARJ method 4

namespace {

// MSB-first bits, the order of ARJ streams.
class MsbWriter {
 public:
  void Put(uint32_t v, unsigned n) {
    for (unsigned i = n; i-- > 0;) {
      acc_ = static_cast<uint8_t>(acc_ << 1 | ((v >> i) & 1));
      if (++fill_ == 8) {
        out_.push_back(acc_);
        fill_ = 0;
      }
    }
  }
  void Literal(uint8_t b) { Put(0, 1), Put(b, 8); }
  // A match of `length` (3..256) at distance (1..15872).
  void Match(unsigned length, unsigned distance) {
    unsigned v = length - 2, n = 0;
    while (n < 7 && v >= (2u << n) - 1) ++n;
    for (unsigned i = 0; i < n; ++i) Put(1, 1);
    if (n < 7) Put(0, 1);
    Put(v - ((1u << n) - 1), n);
    unsigned p = distance - 1, width = 9, base = 0;
    while (width < 13 && p >= base + (1u << width)) base += 1u << width++, Put(1, 1);
    if (width < 13) Put(0, 1);
    Put(p - base, width);
  }
  std::vector<uint8_t> Finish() {
    if (fill_) out_.push_back(static_cast<uint8_t>(acc_ << (8 - fill_)));
    return out_;
  }

 private:
  std::vector<uint8_t> out_;
  uint8_t acc_ = 0;
  unsigned fill_ = 0;
};

int FastestError(const std::vector<uint8_t>& packed, uint64_t size, std::vector<uint8_t>* written) {
  MemoryInput in(packed);
  MemoryOutput out;
  try {
    ArjDecodeFastest(in, out, size);
  } catch (const E_RAISE& e) {
    *written = out.bytes;
    return e.Code;
  }
  *written = out.bytes;
  return 0;
}

}  // namespace

TEST(ArjFastest, LiteralsMatchesAndWidths) {
  MsbWriter w;
  std::vector<uint8_t> want;
  for (char c : std::string("abc")) w.Literal(static_cast<uint8_t>(c)), want.push_back(static_cast<uint8_t>(c));
  w.Match(3, 3);  // abc
  want.insert(want.end(), {'a', 'b', 'c'});
  w.Match(256, 1);  // a run of c, overlapping
  want.insert(want.end(), 256, 'c');
  // Fill up to every pointer width, then reach back across them.
  for (int i = 0; i < 15000; ++i) w.Literal(static_cast<uint8_t>(i * 7)), want.push_back(static_cast<uint8_t>(i * 7));
  for (unsigned d : {1u, 511u, 512u, 1536u, 3584u, 7680u, 15000u, 15262u}) {
    w.Match(10, d);
    for (int i = 0; i < 10; ++i) want.push_back(want[want.size() - d]);
  }
  std::vector<uint8_t> got;
  EXPECT_EQ(FastestError(w.Finish(), want.size(), &got), 0);
  EXPECT_EQ(got, want);
}

TEST(ArjFastest, PointerBeforeTheFirstByteGivesZeros) {
  MsbWriter w;
  w.Literal('x');
  w.Match(4, 3);
  std::vector<uint8_t> got;
  EXPECT_EQ(FastestError(w.Finish(), 5, &got), 0);
  EXPECT_EQ(got, (std::vector<uint8_t>{'x', 0, 0, 'x', 0}));
}

TEST(ArjFastest, MatchCutAtTheDeclaredSize) {
  MsbWriter w;
  w.Literal('q');
  w.Match(200, 1);
  std::vector<uint8_t> got;
  EXPECT_EQ(FastestError(w.Finish(), 50, &got), 0);
  EXPECT_EQ(got, std::vector<uint8_t>(50, 'q'));
}

// A stream that runs dry ends the entry instead of padding a huge declared size with zeros.
TEST(ArjFastest, InputEndingEarly) {
  MsbWriter w;
  w.Literal('z');
  std::vector<uint8_t> got;
  EXPECT_EQ(FastestError(w.Finish(), uint64_t{1} << 40, &got), msg::ReadError);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], 'z');
  EXPECT_LT(got.size(), 100u);
}

}  // namespace engine_tests::arc_codecs
