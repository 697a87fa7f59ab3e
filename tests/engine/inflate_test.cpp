#include "engine/codec/inflate.h"

#include <gtest/gtest.h>

#include "tests/builders/temp_folder.h"
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "tests/engine/deflate_test_writer.h"

namespace engine_tests::inflate_stream {
using namespace engine;
namespace {

using Bytes = std::vector<uint8_t>;
using test::BitWriter;
using test::DynamicCodes;
using test::FixedDistance;
using test::FixedLiteral;

// ---- helpers

Bytes ZlibRaw(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  Bytes out(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<uint8_t*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// zlib as the independent reader of hand-made streams; false when it refuses them.
bool ZlibInflates(const Bytes& packed, Bytes& out) {
  z_stream z{};
  inflateInit2(&z, -15);
  out.assign(1 << 16, 0);
  z.next_in = const_cast<uint8_t*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

// Hands out at most `piece` bytes per call.
class PieceInput : public EntryInput {
 public:
  PieceInput(const Bytes& data, size_t piece) : data_(data), piece_(piece) {}
  size_t Read(uint8_t* dst, size_t n) override {
    n = std::min({n, piece_, data_.size() - pos_});
    std::copy_n(data_.data() + pos_, n, dst);
    pos_ += n;
    return n;
  }

 private:
  const Bytes& data_;
  size_t piece_;
  size_t pos_ = 0;
};

Bytes Decode(const Bytes& packed, uint64_t limit = UINT64_MAX) {
  MemoryInput in(packed);
  MemoryOutput out;
  const uint64_t n = Inflate(in, out, limit);
  EXPECT_EQ(n, out.bytes.size());
  return out.bytes;
}

// The message id a decode fails with, 0 when it succeeds.
int FailureOf(const Bytes& packed, uint64_t limit = UINT64_MAX) {
  try {
    Decode(packed, limit);
  } catch (const E_RAISE& e) {
    return e.Code;
  }
  return 0;
}

Bytes Text(size_t size, unsigned seed) {
  static const char* words[] = {"archive ", "entry ",  "deflate ", "window ", "the ",   "of ",
                                "block ",   "length ", "\n",       "code ",   "table ", "zip "};
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    const char* w = words[rng() % std::size(words)];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(size);
  return out;
}

Bytes Random(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// Text, noise, long runs and short repeating patterns (distances 1 to 7), in turns.
Bytes Mixed(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    switch (rng() % 4) {
      case 0: {
        Bytes t = Text(1000 + rng() % 50000, rng());
        out.insert(out.end(), t.begin(), t.end());
        break;
      }
      case 1: {
        Bytes r = Random(100 + rng() % 5000, rng());
        out.insert(out.end(), r.begin(), r.end());
        break;
      }
      case 2:
        out.insert(out.end(), 1 + rng() % 3000, static_cast<uint8_t>(rng()));
        break;
      default: {
        const unsigned period = 2 + rng() % 6;
        Bytes pattern = Random(period, rng());
        for (unsigned i = 0, n = 10 + rng() % 2000; i < n; ++i) out.push_back(pattern[i % period]);
      }
    }
  }
  out.resize(size);
  return out;
}

// ---- round trips against zlib

TEST(Inflate, RoundTripsZlibStreams) {
  struct Data {
    const char* name;
    Bytes bytes;
  } inputs[] = {
      {"empty", {}},
      {"one byte", {'A'}},
      {"text", Text(300000, 1)},
      {"noise", Random(200000, 2)},
      {"zeros", Bytes(3000000, 0)},
      {"mixed", Mixed(2500000, 3)},
      {"1 MB", Mixed(1 << 20, 4)},
      {"256 KB", Mixed(256 << 10, 5)},  // the size of the output chunk
  };
  struct Mode {
    int level, strategy;
  } modes[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY}, {6, Z_DEFAULT_STRATEGY},
               {9, Z_DEFAULT_STRATEGY}, {6, Z_FIXED},            {6, Z_HUFFMAN_ONLY},
               {6, Z_RLE}};
  Inflater inflater;  // one decoder for every stream: nothing may leak from one to the next
  for (const auto& d : inputs) {
    for (const auto& m : modes) {
      SCOPED_TRACE(std::string(d.name) + " level " + std::to_string(m.level) + " strategy " +
                   std::to_string(m.strategy));
      const Bytes packed = ZlibRaw(d.bytes, m.level, m.strategy);
      MemoryInput in(packed);
      MemoryOutput out;
      EXPECT_EQ(inflater.Inflate(in, out, d.bytes.size()), d.bytes.size());
      EXPECT_TRUE(out.bytes == d.bytes);
      EXPECT_EQ(inflater.InputUsed(), packed.size());
    }
  }
}

// The plain fast loop (what processors without BMI2 run) against the best one this processor
// has: the same bytes, the same failure and the same input used, on zlib's streams of every
// kind, on the kept fuzzing inputs (mostly damaged streams) and on cut copies.
TEST(Inflate, PlainLoopAgreesWithTheBestLoop) {
  struct Result {
    Bytes bytes;
    int error = 0;
    uint64_t used = 0;
  };
  const auto decode = [](const Bytes& packed, InflateLoop loop) {
    SetInflateLoop(loop);
    Result r;
    MemoryInput in(packed);
    MemoryOutput out;
    Inflater inflater;
    try {
      inflater.Inflate(in, out, 1 << 24);
    } catch (const E_RAISE& e) {
      r.error = e.Code;
    }
    SetInflateLoop(InflateLoop::Best);
    r.bytes = out.bytes;
    r.used = inflater.InputUsed();
    return r;
  };
  std::vector<std::pair<std::string, Bytes>> streams;
  const Bytes sources[] = {Text(300000, 5), Mixed(700000, 6), Random(70000, 7), Bytes(200000, 0)};
  for (size_t i = 0; i < std::size(sources); ++i)
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
      const Bytes packed = ZlibRaw(sources[i], 6, strategy);
      streams.emplace_back("source " + std::to_string(i) + " strategy " + std::to_string(strategy), packed);
      streams.emplace_back("cut source " + std::to_string(i) + " strategy " + std::to_string(strategy),
                           Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() * 2 / 3)));
    }
  const std::filesystem::path corpus = std::filesystem::path(PARCELON_SOURCE_DIR) / "tests/fuzz/corpus/inflate_fuzz";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream f(entry.path(), std::ios::binary);
    streams.emplace_back(entry.path().filename().string(), Bytes(std::istreambuf_iterator<char>(f), {}));
  }
  ASSERT_GT(streams.size(), 100u);
  for (const auto& [name, packed] : streams) {
    SCOPED_TRACE(name);
    const Result best = decode(packed, InflateLoop::Best);
    const Result plain = decode(packed, InflateLoop::Plain);
    EXPECT_EQ(plain.error, best.error);
    EXPECT_EQ(plain.used, best.used);
    EXPECT_TRUE(plain.bytes == best.bytes);
  }
}

// Entries of a few hundred bytes, as archives of many small files hold: their codes sit close
// to the end of the input, where the decoder changes from its fast loop to checked reads. One
// decoder runs them all; each is exact, used up to its last byte, and fails wherever it is cut.
TEST(Inflate, TinyStreamsOneAfterAnother) {
  Inflater inflater;
  for (size_t size = 1; size <= 700; size += size < 64 ? 1 : 13) {
    const Bytes data = size % 3 ? Text(size, static_cast<unsigned>(size)) : Mixed(size, static_cast<unsigned>(size));
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
      for (int level : {1, 6, 9}) {
        SCOPED_TRACE("size " + std::to_string(size) + " level " + std::to_string(level) + " strategy " +
                     std::to_string(strategy));
        const Bytes packed = ZlibRaw(data, level, strategy);
        MemoryInput in(packed);
        MemoryOutput out;
        ASSERT_EQ(inflater.Inflate(in, out, data.size()), data.size());
        ASSERT_TRUE(out.bytes == data);
        ASSERT_EQ(inflater.InputUsed(), packed.size());
        if (size % 50 != 1 || level != 6) continue;
        for (size_t cut = 0; cut < packed.size(); ++cut) {
          const Bytes part(packed.begin(), packed.begin() + static_cast<ptrdiff_t>(cut));
          const int id = FailureOf(part);
          EXPECT_TRUE(id == msg::BadBlock || id == msg::IncompleteCodeSet) << "cut at " << cut << ": " << id;
        }
      }
    }
  }
}

// Input in small pieces moves every buffer boundary through the stream; the output is the same.
TEST(Inflate, InputInPiecesGivesTheSameOutput) {
  const Bytes data = Mixed(400000, 5);
  for (int level : {0, 6}) {
    const Bytes packed = ZlibRaw(data, level);
    for (size_t piece : {1, 2, 7, 4093}) {
      PieceInput in(packed, piece);
      MemoryOutput out;
      Inflate(in, out);
      EXPECT_TRUE(out.bytes == data) << "level " << level << " piece " << piece;
    }
  }
}

// Input held in memory is decoded in place; input that arrives through Read is buffered. Both
// give the same bytes, the same failure and the same input use, also on cut and damaged streams.
TEST(Inflate, InPlaceAndBufferedInputAgree) {
  struct Result {
    int failure = 0;
    Bytes bytes;
    uint64_t used = 0;
  };
  auto run = [](EntryInput& in) {
    Inflater inflater;
    Result r;
    MemoryOutput out;
    try {
      inflater.Inflate(in, out);
      r.used = inflater.InputUsed();
    } catch (const E_RAISE& e) {
      r.failure = e.Code;
    }
    r.bytes = out.bytes;
    return r;
  };
  const Bytes data = Mixed(60000, 8);
  std::mt19937 rng(9);
  for (int level : {1, 6, 9}) {
    const Bytes packed = ZlibRaw(data, level);
    for (int variant = 0; variant < 60; ++variant) {
      Bytes v = packed;
      if (variant % 3 == 1) v.resize(rng() % v.size());  // cut
      if (variant % 3 == 2) v[rng() % v.size()] ^= static_cast<uint8_t>(1 + rng() % 255);  // damaged
      v.insert(v.end(), variant % 5, 0xA5);  // bytes after the stream
      MemoryInput whole(v);
      const Result inPlace = run(whole);
      for (size_t piece : {1, 4093}) {
        SCOPED_TRACE("level " + std::to_string(level) + " variant " + std::to_string(variant) + " piece " +
                     std::to_string(piece));
        PieceInput pieces(v, piece);
        const Result buffered = run(pieces);
        EXPECT_EQ(inPlace.failure, buffered.failure);
        EXPECT_TRUE(inPlace.bytes == buffered.bytes);
        EXPECT_EQ(inPlace.used, buffered.used);
      }
      if (variant % 3 == 0) {
        EXPECT_EQ(inPlace.failure, 0);
        EXPECT_TRUE(inPlace.bytes == data);
        EXPECT_EQ(inPlace.used, packed.size());
      }
    }
  }
}

// gzip's own encoder; its header is skipped and its 8-byte trailer must be left unused.
TEST(Inflate, DecodesGzipMembers) {
  test_support::TempFolder folder("inflate_test");
  const auto dir = folder.path();
  const Bytes data = Mixed(700000, 6);
  const auto plain = dir / "data.bin";
  std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
  for (const char* level : {"-1", "-9"}) {
    const auto gz = dir / "data.gz";
    const std::string cmd = "gzip -n -c " + std::string(level) + " '" + plain.string() + "' > '" + gz.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream s(gz, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 18u);
    ASSERT_EQ(file[3], 0) << "-n leaves no optional header fields";
    const Bytes packed(file.begin() + 10, file.end());
    Inflater inflater;
    MemoryInput in(packed);
    MemoryOutput out;
    inflater.Inflate(in, out);
    EXPECT_TRUE(out.bytes == data) << level;
    EXPECT_EQ(inflater.InputUsed(), packed.size() - 8) << level;
  }
  std::filesystem::remove_all(dir);
}

// ---- hand-made streams

// A complete literal/length set over n symbols with lengths 8 and 9, and a distance set over m
// symbols with lengths 4 and 5 (n = 286..288, m = 30..32).
DynamicCodes FullCodes(unsigned n, unsigned m) {
  DynamicCodes c;
  const unsigned eights = 512 - n, fours = 32 - m;
  for (unsigned s = 0; s < n; ++s) c.lit.push_back(s < eights ? 8 : 9);
  for (unsigned s = 0; s < m; ++s) c.dist.push_back(s < fours ? 4 : 5);
  return c;
}

// "Hi", then a match of length 3 at distance 2 (code 1), then the end: "HiHiH".
Bytes HiStream(DynamicCodes c) {
  BitWriter w;
  w.Put(1, 1);
  w.Put(2, 2);
  c.WriteHeader(w);
  c.Lit(w, 'H');
  c.Lit(w, 'i');
  c.Lit(w, 257);
  c.Dist(w, 1);
  c.Lit(w, 256);
  return w.Finish();
}

TEST(Inflate, HandMadeStreamsThatDecode) {
  const Bytes hi = {'H', 'i', 'H', 'i', 'H'};
  // The writer itself, checked once by zlib.
  Bytes z;
  ASSERT_TRUE(ZlibInflates(HiStream(FullCodes(286, 30)), z));
  EXPECT_TRUE(z == hi);
  EXPECT_TRUE(Decode(HiStream(FullCodes(286, 30))) == hi);

  // 288 literal/length and 32 distance lengths are accepted when the codes used are valid.
  EXPECT_TRUE(Decode(HiStream(FullCodes(288, 32))) == hi);

  // A distance set of a single code of length 1.
  {
    DynamicCodes c = FullCodes(286, 30);
    c.dist.assign(2, 0);
    c.dist[1] = 1;
    Bytes d = HiStream(c);
    ASSERT_TRUE(ZlibInflates(d, z));
    EXPECT_TRUE(z == hi);
    EXPECT_TRUE(Decode(d) == hi);
  }

  // No distance codes at all, literals only.
  {
    DynamicCodes c = FullCodes(286, 30);
    c.dist.assign(1, 0);
    BitWriter w;
    w.Put(5, 3);
    c.WriteHeader(w);
    c.Lit(w, 'o');
    c.Lit(w, 'k');
    c.Lit(w, 256);
    EXPECT_TRUE(Decode(w.Finish()) == Bytes({'o', 'k'}));
  }

  // A repeat (16) before any length repeats length 0.
  {
    DynamicCodes c = FullCodes(286, 30);
    c.lit.assign(286, 0);
    for (unsigned s = 3; s < 286; ++s) c.lit[s] = s < 232 ? 8 : 9;  // 229/256 + 54/512 = 1
    std::vector<std::pair<unsigned, unsigned>> runs = {{16, 0}};  // three zeros
    for (unsigned s = 3; s < 286; ++s) runs.push_back({c.lit[s], 0});
    for (uint8_t l : c.dist) runs.push_back({l, 0});
    BitWriter w;
    w.Put(5, 3);
    c.WriteHeader(w, runs);
    c.Lit(w, 'a');
    c.Lit(w, 256);
    EXPECT_TRUE(Decode(w.Finish()) == Bytes({'a'}));
  }

  // A distance before the first byte copies zeros: "x", then length 3 at distance 5.
  {
    BitWriter w;
    w.Put(3, 3);
    FixedLiteral(w, 'x');
    FixedLiteral(w, 257);
    FixedDistance(w, 4);  // 5..6
    w.Put(0, 1);
    FixedLiteral(w, 256);
    EXPECT_TRUE(Decode(w.Finish()) == Bytes({'x', 0, 0, 0}));
  }

  // Several fixed blocks, and the smallest empty stream.
  {
    BitWriter w;
    for (int i = 0; i < 3; ++i) {
      w.Put(i == 2 ? 3 : 2, 3);
      FixedLiteral(w, 'a' + i);
      FixedLiteral(w, 256);
    }
    EXPECT_TRUE(Decode(w.Finish()) == Bytes({'a', 'b', 'c'}));
    EXPECT_TRUE(Decode({0x03, 0x00}).empty());
  }
}

// A decoder kept between entries still shows zeros before each entry's first byte, whatever the
// entry before it left behind: a small one, one that slid the window, one that failed.
TEST(Inflate, ZerosBeforeTheFirstByteAfterEarlierStreams) {
  BitWriter w;
  w.Put(3, 3);
  FixedLiteral(w, 'x');
  FixedLiteral(w, 280);   // length 115..130
  w.Put(0, 4);            // 115
  FixedDistance(w, 29);   // 24577..32768
  w.Put(8191, 13);        // 32768: all of it before the first byte
  FixedLiteral(w, 256);
  const Bytes reachBack = w.Finish();
  Bytes want(116, 0);
  want[0] = 'x';

  const Bytes noise = Random(3 << 20, 9);
  const Bytes big = ZlibRaw(noise, 1);
  const Bytes small = ZlibRaw(Bytes(20000, 0xEE), 6);
  Bytes broken = ZlibRaw(Mixed(2 << 20, 10), 6);
  broken.resize(broken.size() * 3 / 4);
  Inflater inflater;
  auto run = [&](const Bytes& packed) {
    MemoryInput in(packed);
    MemoryOutput out;
    try {
      inflater.Inflate(in, out);
    } catch (const E_RAISE&) {
    }
    return out.bytes;
  };
  for (const Bytes* before : std::initializer_list<const Bytes*>{&small, &big, &broken, &reachBack}) {
    run(*before);
    EXPECT_TRUE(run(reachBack) == want);
  }
}

TEST(Inflate, RefusesInvalidStreams) {
  struct Case {
    const char* name;
    Bytes stream;
    int id;
  };
  std::vector<Case> cases;
  auto fixed = [](auto body) {
    BitWriter w;
    w.Put(3, 3);
    body(w);
    return w.Finish();
  };
  auto dynamic = [](DynamicCodes c, auto body) {
    BitWriter w;
    w.Put(5, 3);
    c.WriteHeader(w);
    body(c, w);
    return w.Finish();
  };
  auto nothing = [](const DynamicCodes&, BitWriter&) {};

  cases.push_back({"no input", {}, msg::BadBlock});
  cases.push_back({"block type 3", {0x07, 0, 0, 0}, msg::BadBlock});
  {
    BitWriter w;
    w.Put(1, 3);
    w.AlignToByte();
    w.Put(5, 16);
    w.Put(5, 16);  // should be 0xFFFA
    for (int i = 0; i < 5; ++i) w.Byte('s');
    cases.push_back({"stored NLEN", w.Finish(), msg::BadBlock});
  }
  cases.push_back({"fixed distance code 30", fixed([](BitWriter& w) {
                     FixedLiteral(w, 'a');
                     FixedLiteral(w, 257);
                     FixedDistance(w, 30);
                     FixedLiteral(w, 256);
                   }),
                   msg::BadBlock});
  cases.push_back({"fixed distance code 31", fixed([](BitWriter& w) {
                     FixedLiteral(w, 'a');
                     FixedLiteral(w, 257);
                     FixedDistance(w, 31);
                     FixedLiteral(w, 256);
                   }),
                   msg::BadBlock});
  cases.push_back({"fixed length code 286", fixed([](BitWriter& w) {
                     FixedLiteral(w, 286);
                     FixedDistance(w, 0);
                     FixedLiteral(w, 256);
                   }),
                   msg::BadBlock});
  cases.push_back({"dynamic distance code 30", dynamic(FullCodes(288, 32), [](const DynamicCodes& c, BitWriter& w) {
                     c.Lit(w, 'a');
                     c.Lit(w, 257);
                     c.Dist(w, 30);
                     c.Lit(w, 256);
                   }),
                   msg::IncompleteCodeSet});
  cases.push_back({"dynamic length code 287", dynamic(FullCodes(288, 32), [](const DynamicCodes& c, BitWriter& w) {
                     c.Lit(w, 287);
                     c.Dist(w, 0);
                     c.Lit(w, 256);
                   }),
                   msg::IncompleteCodeSet});
  {
    DynamicCodes c = FullCodes(286, 30);
    c.lit.assign(286, 8);  // 286/256
    cases.push_back({"literal set over-subscribed", dynamic(c, nothing), msg::IncompleteCodeSet});
    c.lit.assign(286, 9);  // 286/512
    cases.push_back({"literal set incomplete", dynamic(c, nothing), msg::IncompleteCodeSet});
  }
  {
    DynamicCodes c = FullCodes(286, 30);
    c.dist.assign(3, 1);
    cases.push_back({"distance set over-subscribed", dynamic(c, nothing), msg::IncompleteCodeSet});
    c.dist.assign(3, 2);
    cases.push_back({"distance set incomplete", dynamic(c, nothing), msg::IncompleteCodeSet});
  }
  {
    DynamicCodes c = FullCodes(286, 30);
    BitWriter w;
    w.Put(5, 3);
    std::vector<uint8_t> cl(19, 0);
    for (unsigned s = 0; s < 16; ++s) cl[s] = 5;  // 16/32
    c.WriteHeader(w, {}, cl);
    cases.push_back({"code-length set incomplete", w.Finish(), msg::IncompleteCodeSet});
  }
  {
    DynamicCodes c = FullCodes(286, 30);
    BitWriter w;
    w.Put(5, 3);
    std::vector<std::pair<unsigned, unsigned>> runs;
    for (unsigned s = 0; s < 286 + 30 - 10; ++s) runs.push_back({8, 0});
    runs.push_back({18, 0});  // 11 zeros where 10 are left
    c.WriteHeader(w, runs);
    cases.push_back({"length run past the end", w.Finish(), msg::IncompleteCodeSet});
  }

  for (const auto& c : cases) EXPECT_EQ(FailureOf(c.stream), c.id) << c.name;
}

// Every cut of a valid stream fails (never loops, never ends as a success), whatever the block
// kind; so does a stream whose last block never comes.
TEST(Inflate, TruncatedStreamsFail) {
  const Bytes data = Mixed(30000, 7);
  Inflater inflater;
  for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
    for (int level : {0, 6}) {
      const Bytes packed = ZlibRaw(data, level, strategy);
      // Every cut near both ends, every 7th in between.
      for (size_t cut = 0; cut < packed.size(); cut += cut < 300 || cut + 300 > packed.size() ? 1 : 7) {
        const Bytes part(packed.begin(), packed.begin() + static_cast<ptrdiff_t>(cut));
        MemoryInput in(part);
        MemoryOutput out;
        try {
          inflater.Inflate(in, out);
          ADD_FAILURE() << "cut at " << cut << " of " << packed.size() << " decoded";
        } catch (const E_RAISE& e) {
          EXPECT_TRUE(e.Code == msg::BadBlock || e.Code == msg::IncompleteCodeSet) << e.Code;
        }
        EXPECT_LE(out.bytes.size(), data.size());
      }
    }
  }
  // A fixed block of literal 255 codes (all one bits) with no end: the input runs out.
  Bytes ones(5000, 0xFF);
  ones[0] = 0xFA;  // not last, fixed, then one bits
  EXPECT_EQ(FailureOf(ones), msg::BadBlock);
}

// Output beyond the limit stops the entry; a highly compressed stream is cut off early.
TEST(Inflate, StopsAtTheOutputLimit) {
  const Bytes data = Text(100000, 8);
  const Bytes packed = ZlibRaw(data, 6);
  EXPECT_EQ(FailureOf(packed, data.size()), 0);
  EXPECT_EQ(FailureOf(packed, data.size() - 1), msg::BadBlock);

  const Bytes bomb = ZlibRaw(Bytes(20u << 20, 0), 9);  // 20 MB of zeros, ~20 KB packed
  MemoryInput in(bomb);
  MemoryOutput out;
  EXPECT_THROW(Inflate(in, out, 1 << 20), E_RAISE);
  EXPECT_LE(out.bytes.size(), 1u << 20);
}

// Failures inside the sink pass through unchanged.
TEST(Inflate, SinkFailuresPassThrough) {
  struct FailingOutput : EntryOutput {
    void Write(const uint8_t*, size_t) override { throw std::runtime_error("disk full"); }
  } out;
  const Bytes packed = ZlibRaw(Text(5000, 9), 6);
  MemoryInput in(packed);
  EXPECT_THROW(Inflate(in, out), std::runtime_error);
}

}  // namespace
}  // namespace engine_tests::inflate_stream
