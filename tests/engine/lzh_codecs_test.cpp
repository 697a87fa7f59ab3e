// The LZH family's decoders: the static-Huffman decoder against streams made by jlha and arj,
// -lh1- and ZOO's LZW against the test encoders (checked with lhasa and lsar), and hand-made
// damaged streams.
#include <gtest/gtest.h>

#include "engine/codec/lzh_decode.h"
#include "engine/codec/lzhuf_decode.h"
#include "engine/codec/zoo_lzw.h"
#include "engine/messages.h"
#include "tests/builders/bit_writer.h"
#include "tests/builders/lh1_encoder.h"
#include "tests/builders/lha_stream.h"
#include "tests/builders/zoo_lzw_encoder.h"
#include "tests/engine/lzh_test_support.h"

namespace engine_tests::lzh_codecs {

using namespace engine;
using namespace lzh_test;

namespace {

// The -lh5- stream jlha makes of `data` (level-0 header).
testenc::LhaStream JlhaStream(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& data) {
  WriteBytes(dir / name, data);
  const std::string archive = name + ".lzh";
  EXPECT_TRUE(Sh(dir.path(), "jlha a0o5q " + archive + " " + name)) << "jlha";
  return testenc::FirstLhaStream(ReadBytes(dir / archive));
}

int RaisedCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const E_RAISE& e) {
    return e.Code;
  }
  return 0;
}

}  // namespace

// Every sample decodes byte-identical from jlha's stream, with its stored CRC-16; the text also
// through an input that crosses every buffer boundary.
TEST(LzhDecode, JlhaStreamsDecodeExactly) {
  TempDir dir;
  for (const auto& [name, data] : Samples()) {
    SCOPED_TRACE(name);
    const testenc::LhaStream s = JlhaStream(dir, name, data);
    if (s.method == "-lh0-") {  // jlha stores what does not shrink
      EXPECT_TRUE(name == "noise.bin" || name == "one.txt");
      continue;
    }
    ASSERT_EQ(s.method, "-lh5-");
    MemoryInput in(s.packed);
    MemoryOutput out;
    EXPECT_EQ(LzhDecode(in, out, s.originalSize, kLzhLh5), data.size());
    EXPECT_TRUE(out.bytes == data);
    EXPECT_EQ(Crc16(out.bytes), s.crc);
    if (name == "text.txt") {
      DribbleInput slow(s.packed);
      MemoryOutput out2;
      LzhDecode(slow, out2, s.originalSize, kLzhLh5);
      EXPECT_TRUE(out2.bytes == data);
    }
  }
}

// A match that would run past the entry's size is cut there; the bytes before are exact.
TEST(LzhDecode, OutputStopsAtOriginalSize) {
  TempDir dir;
  const std::vector<uint8_t> data(5000, 'z');
  const testenc::LhaStream s = JlhaStream(dir, "z.txt", data);
  for (uint64_t size : {uint64_t{1}, uint64_t{2}, uint64_t{100}, uint64_t{4999}}) {
    MemoryInput in(s.packed);
    MemoryOutput out;
    EXPECT_EQ(LzhDecode(in, out, size, kLzhLh5), size);
    EXPECT_TRUE(out.bytes == std::vector<uint8_t>(size, 'z'));
  }
}

// -lh4- is -lh5- with a 4 KB dictionary: a small file's -lh5- stream relabelled (accepted by
// lhasa) decodes with the -lh4- parameters.
TEST(LzhDecode, Lh4RelabelledStream) {
  TempDir dir;
  const std::vector<uint8_t> data = SourceText(3000);
  testenc::LhaStream s = JlhaStream(dir, "small.txt", data);
  std::vector<uint8_t> archive = ReadBytes(dir / "small.txt.lzh");
  archive[s.methodOffset + 3] = '4';
  // Level-0 header sum: bytes 2 .. header size + 1.
  uint8_t sum = 0;
  for (size_t i = 2; i < archive[0] + 2u; ++i) sum = static_cast<uint8_t>(sum + archive[i]);
  archive[1] = sum;
  WriteBytes(dir / "lh4.lzh", archive);
  ASSERT_TRUE(Sh(dir.path(), "lhasa t lh4.lzh")) << "lhasa refused the relabelled archive";
  s = testenc::FirstLhaStream(archive);
  ASSERT_EQ(s.method, "-lh4-");
  MemoryInput in(s.packed);
  MemoryOutput out;
  LzhDecode(in, out, s.originalSize, kLzhLh4);
  EXPECT_TRUE(out.bytes == data);
}

// ARJ method 1 with a match 21,000 bytes back (beyond -lh5-'s 8 KB): dictionary bits 16,
// position-count bits 5. The CRC-32 arj stored matches.
TEST(LzhDecode, ArjMethod1FarMatches) {
  TempDir dir;
  std::vector<uint8_t> data = Noise(6000, 1);
  const std::vector<uint8_t> middle = Noise(15000, 2);
  data.insert(data.end(), middle.begin(), middle.end());
  data.insert(data.end(), data.begin(), data.begin() + 6000);
  WriteBytes(dir / "f.bin", data);
  ASSERT_TRUE(Sh(dir.path(), "arj a -m1 t.arj f.bin")) << "arj";
  const std::vector<uint8_t> a = ReadBytes(dir / "t.arj");
  auto u16 = [&](size_t at) { return static_cast<size_t>(a.at(at) | a.at(at + 1) << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  // Main header, then the file header: id, basic size, header, CRC-32, extended size 0.
  const size_t file = 4 + u16(2) + 4 + 2;
  const size_t h = file + 4;
  ASSERT_EQ(a.at(h + 5), 1) << "arj did not use method 1";
  const size_t dataAt = h + u16(file + 2) + 4 + 2;
  const std::vector<uint8_t> packed(a.begin() + static_cast<ptrdiff_t>(dataAt),
                                    a.begin() + static_cast<ptrdiff_t>(dataAt + u32(h + 12)));
  MemoryInput in(packed);
  MemoryOutput out;
  LzhDecode(in, out, u32(h + 16), kLzhArj);
  EXPECT_TRUE(out.bytes == data);
  EXPECT_EQ(Crc32Of(out.bytes.data(), out.bytes.size()), u32(h + 20));
}

// Hand-made block headers: an empty stream, single-symbol tables, and every count or length
// that does not fit the format's tables.
TEST(LzhDecode, BlockHeaders) {
  // A block of `n` symbols whose tables each hold a single symbol (count 0, then the symbol):
  // code-length code, literal/length code, position code.
  auto singleSymbolBlock = [](unsigned n, unsigned charSymbol, unsigned posSymbol) {
    testenc::MsbBitWriter w;
    w.Put(n, 16);
    w.Put(0, 5), w.Put(0, 5);
    w.Put(0, 9), w.Put(charSymbol, 9);
    w.Put(0, 4), w.Put(posSymbol, 4);
    return w;
  };
  {  // first block size 0: nothing comes out
    testenc::MsbBitWriter w;
    w.Put(0, 16);
    const std::vector<uint8_t> s = w.Finish();
    MemoryInput in(s);
    MemoryOutput out;
    EXPECT_EQ(LzhDecode(in, out, 100, kLzhLh5), 0u);
  }
  {  // one literal repeated, then a match of 256 at distance 1, taking no bits at all
    testenc::MsbBitWriter w = singleSymbolBlock(3, 'A', 0);
    const std::vector<uint8_t> s = w.Finish();
    MemoryInput in(s);
    MemoryOutput out;
    EXPECT_EQ(LzhDecode(in, out, 3, kLzhLh5), 3u);
    EXPECT_TRUE(out.bytes == std::vector<uint8_t>(3, 'A'));
    testenc::MsbBitWriter m = singleSymbolBlock(2, 509, 0);
    const std::vector<uint8_t> ms = m.Finish();
    MemoryInput min(ms);
    MemoryOutput mout;
    // Before the first byte the dictionary holds spaces.
    EXPECT_EQ(LzhDecode(min, mout, 300, kLzhLh5), 300u);
    EXPECT_TRUE(mout.bytes == std::vector<uint8_t>(300, ' '));
  }
  struct Case {
    const char* what;
    std::function<void(testenc::MsbBitWriter&)> body;  // after the 16-bit block size
    int code;
  };
  const std::vector<Case> cases = {
      {"code-length count above 19", [](auto& w) { w.Put(20, 5); }, msg::BadHuffmanCode},
      {"single code-length symbol above 18", [](auto& w) { w.Put(0, 5), w.Put(19, 5); }, msg::BadHuffmanCode},
      {"code length above 16",
       [](auto& w) { w.Put(1, 5), w.Put(7, 3), w.Put(0x3FF, 10), w.Put(0, 1); }, msg::BadHuffmanCode},
      {"incomplete code-length code", [](auto& w) { w.Put(2, 5), w.Put(2, 3), w.Put(1, 3); }, msg::BadHuffmanCode},
      {"over-subscribed code-length code",
       [](auto& w) { w.Put(3, 5), w.Put(1, 3), w.Put(1, 3), w.Put(1, 3), w.Put(0, 2); }, msg::BadHuffmanCode},
      {"zero run past the special position",
       [](auto& w) { w.Put(19, 5), w.Put(0, 3), w.Put(0, 3), w.Put(0, 3), w.Put(3, 2);
                     for (int i = 0; i < 14; ++i) w.Put(0, 3); }, msg::BadHuffmanCode},
      {"literal/length count above 510",
       [](auto& w) { w.Put(0, 5), w.Put(0, 5), w.Put(511, 9); }, msg::BadHuffmanCode},
      {"single literal/length symbol above 509",
       [](auto& w) { w.Put(0, 5), w.Put(0, 5), w.Put(0, 9), w.Put(510, 9); }, msg::BadHuffmanCode},
      // Code-length code: only symbol 2 (runs of 20 + 9 bits zeros); 510 - 20 = 490 fits, 511 not.
      {"zero run past 510 lengths",
       [](auto& w) { w.Put(0, 5), w.Put(2, 5), w.Put(510, 9), w.Put(511, 9); }, msg::BadHuffmanCode},
      {"position count above the dictionary's",
       [](auto& w) { w.Put(0, 5), w.Put(0, 5), w.Put(0, 9), w.Put('A', 9), w.Put(15, 4); }, msg::BadHuffmanCode},
      {"single position symbol above the dictionary's",
       [](auto& w) { w.Put(0, 5), w.Put(0, 5), w.Put(0, 9), w.Put('A', 9), w.Put(0, 4), w.Put(14, 4); },
       msg::BadHuffmanCode},
      {"stream ends inside the header", [](auto& w) { w.Put(19, 5), w.Put(1, 3); }, msg::ReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testenc::MsbBitWriter w;
    w.Put(10, 16);
    c.body(w);
    const std::vector<uint8_t> s = w.Finish();
    MemoryInput in(s);
    MemoryOutput out;
    EXPECT_EQ(RaisedCode([&] { LzhDecode(in, out, 10, kLzhLh5); }), c.code);
  }
}

// Damaged and truncated copies of a real stream end with an error or a wrong result, never a
// hang or a read outside the buffers (the sanitizer build checks the latter).
TEST(LzhDecode, TruncatedAndDamagedStreams) {
  TempDir dir;
  const std::vector<uint8_t> data = SourceText(60000);
  const testenc::LhaStream s = JlhaStream(dir, "t.txt", data);
  for (size_t cut : {size_t{1}, size_t{3}, s.packed.size() / 2, s.packed.size() - 1}) {
    const std::vector<uint8_t> part(s.packed.begin(), s.packed.begin() + static_cast<ptrdiff_t>(cut));
    MemoryInput in(part);
    MemoryOutput out;
    const int code = RaisedCode([&] { LzhDecode(in, out, s.originalSize, kLzhLh5); });
    EXPECT_TRUE(code == msg::ReadError || code == msg::BadHuffmanCode) << cut;
  }
  for (size_t at = 0; at < s.packed.size(); at += 97) {
    std::vector<uint8_t> bad = s.packed;
    bad[at] ^= 0x5A;
    MemoryInput in(bad);
    MemoryOutput out;
    const int code = RaisedCode([&] { LzhDecode(in, out, s.originalSize, kLzhLh5); });
    if (!code) {
      EXPECT_LE(out.bytes.size(), data.size());
    }
  }
}

// -lh1-: the test encoder's streams (lhasa accepts them) decode exactly; an empty entry makes
// nothing; a cut size stops inside a match; a truncated stream ends with an error.
TEST(Lh1Decode, RoundTripsAndLimits) {
  for (const auto& [name, data] : Samples()) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> packed = testenc::EncodeLh1(data);
    MemoryInput in(packed);
    MemoryOutput out;
    Lh1Decode(in, out, data.size());
    EXPECT_TRUE(out.bytes == data);
  }
  {
    MemoryInput in(nullptr, 0);
    MemoryOutput out;
    Lh1Decode(in, out, 0);
    EXPECT_TRUE(out.bytes.empty());
  }
  const std::vector<uint8_t> runs(1000, 'q');
  const std::vector<uint8_t> packed = testenc::EncodeLh1(runs);
  {
    MemoryInput in(packed);
    MemoryOutput out;
    Lh1Decode(in, out, 30);
    EXPECT_TRUE(out.bytes == std::vector<uint8_t>(30, 'q'));
  }
  {
    const std::vector<uint8_t> part(packed.begin(), packed.begin() + static_cast<ptrdiff_t>(packed.size() / 2));
    MemoryInput in(part);
    MemoryOutput out;
    EXPECT_EQ(RaisedCode([&] { Lh1Decode(in, out, runs.size()); }), msg::ReadError);
    EXPECT_LT(out.bytes.size(), runs.size());
  }
}

// ZOO's LZW: the test encoder's streams (lsar accepts them), with and without clears in
// mid-stream; a stream without its end code stops at the input's end; long strings near the
// full table; bad codes; the entry size bounds the output.
TEST(ZooLzwDecode, RoundTripsAndDamage) {
  for (const auto& [name, data] : Samples()) {
    for (size_t clearEvery : {size_t{0}, size_t{700}}) {
      SCOPED_TRACE(name + " clear every " + std::to_string(clearEvery));
      const std::vector<uint8_t> packed = testenc::EncodeZooLzw(data, clearEvery);
      MemoryInput in(packed);
      MemoryOutput out;
      EXPECT_EQ(ZooLzwDecode(in, out, data.size()), data.size());
      EXPECT_TRUE(out.bytes == data);
    }
  }
  const std::vector<uint8_t> text = SourceText(20000);
  const std::vector<uint8_t> packed = testenc::EncodeZooLzw(text);
  {  // no end code: the input's end stops the stream
    const std::vector<uint8_t> open = testenc::EncodeZooLzw(text, 0, false);
    MemoryInput in(open);
    MemoryOutput out;
    ZooLzwDecode(in, out, UINT64_MAX);
    EXPECT_TRUE(out.bytes == text);
  }
  {  // the entry's size ends the output
    MemoryInput in(packed);
    MemoryOutput out;
    EXPECT_EQ(ZooLzwDecode(in, out, 777), 777u);
    EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.end(), text.begin()));
  }
  struct Case {
    const char* what;
    std::vector<unsigned> codes;  // 9-bit codes
  };
  const std::vector<Case> cases = {
      {"code beyond the next free one", {256, 'a', 'b', 300}},
      {"string code as the first code", {256, 260}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testenc::BitWriter w;
    for (unsigned code : c.codes) w.Put(code, 9);
    const std::vector<uint8_t> s = w.Finish();
    MemoryInput in(s);
    MemoryOutput out;
    EXPECT_EQ(RaisedCode([&] { ZooLzwDecode(in, out, 100); }), msg::InvalidCode);
  }
}

}  // namespace engine_tests::lzh_codecs
