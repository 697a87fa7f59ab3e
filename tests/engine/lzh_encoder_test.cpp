// The -lh1- and -lh5- encoders, judged by the independent LHA readers: each stream is wrapped
// in a level-0 header, tested by lhasa, lsar and jlha (and 7-Zip for -lh5-), and extracted by
// lhasa to compare with the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "engine/codec/huffman_code.h"
#include "engine/codec/lh1_encoder.h"
#include "engine/codec/lh5_encoder.h"
#include "engine/crc.h"
#include "engine/formats/lha/lha_header_format.h"
#include "tests/engine/lha_write_support.h"

namespace engine_tests::lzh_encoder {

namespace {

using namespace lha_test;

struct Sample {
  std::string name;
  std::string data;
};

std::vector<Sample> Samples() {
  std::vector<Sample> s;
  s.push_back({"empty", ""});
  s.push_back({"one", "x"});
  s.push_back({"two", "ab"});
  s.push_back({"text", TextData(300000)});
  s.push_back({"runa", std::string(100000, 'A')});        // one literal, then longest matches
  s.push_back({"spaces", std::string(5000, ' ') + "x"});  // starts like the decoders' preset window
  std::string cycle;
  for (int i = 0; i < 70000; ++i) cycle += static_cast<char>(i % 256);
  s.push_back({"cycle", cycle});  // every literal, distance 256
  s.push_back({"noise", NoiseData(40000)});
  // Symbol counts growing like Fibonacci numbers make the longest Huffman codes exceed 16 bits
  // unless they are limited.
  std::string skewed;
  uint64_t a = 1, b = 1;
  for (int sym = 0; sym < 26; ++sym) {
    skewed += std::string(static_cast<size_t>(std::min<uint64_t>(a, 200000)), static_cast<char>('a' + sym));
    uint64_t c = a + b;
    a = b;
    b = c;
  }
  std::mt19937 rng(3);
  std::shuffle(skewed.begin(), skewed.end(), rng);
  s.push_back({"skewed", skewed});
  // Text longer than the input buffer, with matches right across its slides.
  s.push_back({"long", TextData(1500000, 9) + NoiseData(3000) + TextData(200000, 9)});
  return s;
}

std::string Encode(bool lh5, const std::string& data) {
  engine::MemoryInput in(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  engine::MemoryOutput out;
  if (lh5) {
    engine::EncodeLh5(in, out);
  } else {
    engine::EncodeLh1(in, out);
  }
  return std::string(out.bytes.begin(), out.bytes.end());
}

void CheckWithPeers(bool lh5) {
  TempDir dir;
  std::string archive;
  const std::vector<Sample> samples = Samples();
  for (const Sample& s : samples) {
    std::string packed = Encode(lh5, s.data);
    if (s.data.empty()) {
      EXPECT_TRUE(packed.empty()) << s.name;
    }
    engine::LhaHeaderRecord h;
    h.method = lh5 ? "-lh5-" : "-lh1-";
    h.packedSize = packed.size();
    h.originalSize = s.data.size();
    h.date = (46 << 9) | (1 << 5) | 1;
    uint32_t crc = 0;
    engine::Crc16Buffer(s.data.data(), static_cast<ptrdiff_t>(s.data.size()), crc);
    auto header = engine::EncodeLhaHeader(h, static_cast<uint16_t>(crc), s.name);
    archive.append(header.begin(), header.end());
    archive += packed;
  }
  archive += '\0';
  const std::string path = dir / "streams.lzh";
  WriteFile(path, archive);
  EXPECT_EQ(PeerTest(path, lh5, samples.size()), "");
  CommandResult x = RunCommand("cd " + Quote(dir.path().string()) + " && mkdir out && cd out && lhasa xq ../streams.lzh");
  ASSERT_EQ(x.status, 0) << x.output;
  for (const Sample& s : samples)
    EXPECT_TRUE(ReadFile(dir / ("out/" + s.name)) == s.data) << s.name << " differs after lhasa x";
}

TEST(LzhEncoders, Lh5StreamsPassIndependentReaders) { CheckWithPeers(true); }
TEST(LzhEncoders, Lh1StreamsPassIndependentReaders) { CheckWithPeers(false); }

TEST(LzhEncoders, RunOfOneByteIsOneLiteralThenLongestMatches) {
  // 1 + 60 * k bytes: a literal and k matches of 60 at position 0 in -lh1- (about ten bits
  // each: the length symbol, then 3 + 6 position bits); in -lh5- a literal and matches of 256.
  std::string run(1 + 60 * 1000, 'Q');
  EXPECT_LT(Encode(false, run).size(), 1000u * 11 / 8);
  EXPECT_LT(Encode(true, run).size(), 100u);
}

TEST(HuffmanCode, LengthsAreLimitedAndComplete) {
  struct Case {
    std::vector<uint32_t> freq;
    unsigned maxLength;
  };
  std::vector<Case> cases;
  std::vector<uint32_t> fib(40);
  fib[0] = fib[1] = 1;
  for (size_t i = 2; i < fib.size(); ++i) fib[i] = fib[i - 1] + fib[i - 2];
  cases.push_back({fib, 16});
  cases.push_back({fib, 7});
  cases.push_back({{5, 0, 0, 9}, 16});                 // two symbols: one bit each
  cases.push_back({std::vector<uint32_t>(510, 1), 16});  // flat
  std::vector<uint32_t> sparse(510, 0);
  sparse[3] = 1000000;
  sparse[300] = 1;
  sparse[509] = 1;
  cases.push_back({sparse, 16});
  for (const Case& c : cases) {
    std::vector<uint8_t> len(c.freq.size());
    engine::BuildCodeLengths(c.freq.data(), static_cast<unsigned>(c.freq.size()), c.maxLength, len.data());
    double kraft = 0;
    for (size_t s = 0; s < len.size(); ++s) {
      EXPECT_EQ(len[s] != 0, c.freq[s] != 0) << s;
      EXPECT_LE(len[s], c.maxLength);
      if (len[s]) kraft += std::ldexp(1.0, -len[s]);
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0);
    // More frequent symbols never get longer codes.
    for (size_t i = 0; i < len.size(); ++i)
      for (size_t j = 0; j < len.size(); ++j)
        if (c.freq[i] > c.freq[j] && c.freq[j]) {
          EXPECT_LE(len[i], len[j]);
        }
  }
}

}  // namespace

}  // namespace engine_tests::lzh_encoder
