// The GZIP extractor on files made by gzip, 7zz and compress, and on hand-patched headers.
#include <gtest/gtest.h>

#include "engine/formats/gzip/ungzip.h"
#include "tests/engine/lzh_test_support.h"

namespace engine_tests::gzip_extract {

using namespace engine;
using namespace lzh_test;

// gzip with and without a stored name, concatenated members, 7zz's gzip, a header CRC and a
// comment (hand-patched), a stored name with a path: each extracts to the expected name and
// bytes; compress's format is refused with 25200 before any output exists.
TEST(GzipExtract, PeerFilesAndPatchedHeaders) {
  TempDir dir;
  const std::vector<uint8_t> a = SourceText(150000), b = SourceText(70000);
  WriteBytes(dir / "a.txt", a);
  WriteBytes(dir / "b.txt", b);
  ASSERT_TRUE(Sh(dir.path(), "gzip -c a.txt > named.gz && gzip -nc b.txt > noname.txt.gz && "
                           "cat named.gz noname.txt.gz > both.gz && 7zz a -tgzip seven.gz b.txt && "
                           "compress -c b.txt > old.Z"))
      << "peer tools";
  // gzip -n's member with flags for a name holding a path, a comment and a header CRC.
  const std::vector<uint8_t> plain = ReadBytes(dir / "noname.txt.gz");
  std::vector<uint8_t> patched(plain.begin(), plain.begin() + 10);
  patched[3] = 0x08 | 0x10 | 0x02;
  for (char c : std::string("../up/evil.txt")) patched.push_back(static_cast<uint8_t>(c));
  patched.push_back(0);
  for (char c : std::string("a comment")) patched.push_back(static_cast<uint8_t>(c));
  patched.push_back(0);
  patched.push_back(0x12), patched.push_back(0x34);  // the header CRC is skipped, not checked
  patched.insert(patched.end(), plain.begin() + 10, plain.end());
  WriteBytes(dir / "patched.gz", patched);

  std::vector<uint8_t> ab = a;
  ab.insert(ab.end(), b.begin(), b.end());
  struct Case {
    std::string file, output;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"named.gz", "a.txt", a},       {"noname.txt.gz", "noname.txt", b}, {"both.gz", "a.txt", ab},
      {"seven.gz", "b.txt", b},       {"patched.gz", "evil.txt", b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string out = dir / ("out_" + c.file);
    TUnGZIP x;
    Recorder rec;
    RunExtractor(x, rec, dir / c.file, out);
    EXPECT_TRUE(rec.codes.empty());
    EXPECT_EQ(Tree(out), std::vector<std::string>{c.output});
    EXPECT_TRUE(ReadBytes(out + "/" + c.output) == c.bytes);
  }
  // compress's format shares the signature's first byte: refused before any output exists.
  TUnGZIP x;
  Recorder rec;
  RunExtractor(x, rec, dir / "old.Z", dir / "out_old");
  EXPECT_EQ(rec.codes, std::vector<int>{msg::UnsupportedMethod});
  EXPECT_FALSE(fs::exists(dir.path() / "out_old/old"));
}

// A damaged member fails its check (the output is dropped); a cut file ends with an error.
TEST(GzipExtract, DamagedAndTruncated) {
  TempDir dir;
  WriteBytes(dir / "a.txt", SourceText(50000));
  ASSERT_TRUE(Sh(dir.path(), "gzip -c a.txt > a.gz")) << "gzip";
  std::vector<uint8_t> bytes = ReadBytes(dir / "a.gz");
  std::vector<uint8_t> badCrc = bytes;
  badCrc[badCrc.size() - 6] ^= 1;
  WriteBytes(dir / "crc.gz", badCrc);
  bytes.resize(bytes.size() / 2);
  WriteBytes(dir / "cut.gz", bytes);
  for (const std::string file : {"crc.gz", "cut.gz"}) {
    SCOPED_TRACE(file);
    TUnGZIP x;
    Recorder rec;
    RunExtractor(x, rec, dir / file, dir / ("out_" + file));
    EXPECT_FALSE(rec.codes.empty());
    EXPECT_FALSE(fs::exists(dir.path() / ("out_" + file) / "a.txt"));
  }
}

}  // namespace engine_tests::gzip_extract
