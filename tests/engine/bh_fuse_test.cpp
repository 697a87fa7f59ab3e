// The Fuse compressor and the BH writer's temporary files. Fuse output is judged by the peer LHA
// readers: wrapped in a level-0 -lh5- header it must test clean in lhasa, 7-Zip and lsar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "engine/codec/lzh_decode.h"
#include "engine/core/dos_time.h"
#include "engine/core/file_errors.h"
#include "engine/crc.h"
#include "engine/formats/bh/fuse_compress.h"
#include "engine/formats/bh/temp_file_stream.h"
#include "engine/formats/lha/lha_header_format.h"
#include "lha_write_support.h"

namespace engine_tests::bh_fuse {

namespace {

using namespace lha_test;

// Collects FuseCompress's result, every output byte passed to write, and each percentage passed to
// progress.
struct Packed {
  engine::FuseResult result;
  std::string bytes;
  std::vector<uint8_t> progress;
};

// read copies from pos and returns fewer bytes at the end. For example, with 10 bytes left and n
// of 4096 it returns 10, then 0. total gives the base for progress percentages, and keys, when
// set, encrypts the output.
Packed Fuse(const std::string& data, engine::ZipKeys* keys = nullptr, uint8_t step = 10) {
  Packed p;
  size_t pos = 0;
  engine::FuseRun run;
  run.read = [&](uint8_t* dst, size_t n) {
    size_t take = std::min(n, data.size() - pos);
    std::copy(data.begin() + static_cast<ptrdiff_t>(pos), data.begin() + static_cast<ptrdiff_t>(pos + take), dst);
    pos += take;
    return take;
  };
  run.write = [&](const uint8_t* src, size_t n) { p.bytes.append(reinterpret_cast<const char*>(src), n); };
  run.total = data.size();
  run.progress = [&](uint8_t percent) { p.progress.push_back(percent); };
  run.progressStep = step;
  run.keys = keys;
  p.result = engine::FuseCompress(run);
  return p;
}

// Decodes with the BH variant of the LZH decoder and stops after originalSize bytes.
std::string Decode(const std::string& packed, size_t originalSize) {
  engine::MemoryInput in(reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
  engine::MemoryOutput out;
  engine::LzhDecode(in, out, originalSize, engine::kLzhBh);
  return std::string(out.bytes.begin(), out.bytes.end());
}

// The packed stream as the only entry of a level-0 LHA archive.
std::string AsLhaArchive(const std::string& packed, const std::string& original) {
  engine::LhaHeaderRecord h;
  h.method = "-lh5-";
  h.packedSize = packed.size();
  h.originalSize = original.size();
  // A fixed timestamp split into its low 16 bits (time) and high 16 bits (date), as the level-0
  // header stores them.
  const uint32_t dos = engine::UnixToDosDateTime(1700000000);
  h.time = static_cast<uint16_t>(dos);
  h.date = static_cast<uint16_t>(dos >> 16);
  h.attribute = 0x20;
  // CRC-16 of the unpacked data, starting from 0. The peer readers compare it after decoding.
  uint32_t crc = 0;
  engine::Crc16Buffer(original.data(), static_cast<ptrdiff_t>(original.size()), crc);
  std::vector<uint8_t> header = engine::EncodeLhaHeader(h, static_cast<uint16_t>(crc), "FUSE.DAT");
  // The trailing zero byte is the LHA end-of-archive marker.
  return std::string(header.begin(), header.end()) + packed + std::string(1, '\0');
}

// Repeats s, then cuts to exactly n bytes, so "ab" with n of 5 gives "ababa".
std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  while (out.size() < n) out += s;
  out.resize(n);
  return out;
}

TEST(FuseCompress, StreamsPassThePeerLhaReaders) {
  TempDir dir;
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"text", TextData(300000, 3)},
      {"one long run", std::string(200000, 'a')},
      {"text with noise inside", TextData(50000, 5) + NoiseData(20000, 9) + TextData(80000, 6)},
      {"short text", "abcabcabcabcabcabcabcabcabcabcabcabc"},
      {"noise repeated just inside the window", Repeat(NoiseData(8000, 4), 60000)},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Packed p = Fuse(c.data);
    ASSERT_FALSE(p.result.notPackable);
    EXPECT_EQ(p.result.produced, p.bytes.size());
    EXPECT_LT(p.bytes.size(), c.data.size());
    EXPECT_TRUE(Decode(p.bytes, c.data.size()) == c.data);
    const std::string archive = dir / ("fuse" + std::to_string(n++) + ".lzh");
    WriteFile(archive, AsLhaArchive(p.bytes, c.data));
    CommandResult r = RunCommand("lhasa t " + Quote(archive));
    EXPECT_EQ(r.status, 0) << "lhasa: " << r.output;
    r = RunCommand("7zz t " + Quote(archive));
    EXPECT_TRUE(r.status == 0 && r.output.find("Everything is Ok") != std::string::npos) << "7zz: " << r.output;
    r = RunCommand("lsar -t " + Quote(archive));
    EXPECT_EQ(r.status, 0) << "lsar: " << r.output;
  }
}

TEST(FuseCompress, GivesUpWhenNothingIsGained) {
  for (const std::string& data : {NoiseData(300000, 2), NoiseData(100, 3), std::string("x"), std::string()}) {
    SCOPED_TRACE(data.size());
    Packed p = Fuse(data);
    EXPECT_TRUE(p.result.notPackable);
    EXPECT_LE(p.result.produced, data.size());
  }
  // Random bytes stop the run before the end of a large file: the packed bytes caught up with
  // the bytes read long before all of them were read.
  Packed big = Fuse(NoiseData(40000000, 8));
  EXPECT_TRUE(big.result.notPackable);
  EXPECT_LT(big.result.produced, 39000000u);
}

TEST(FuseCompress, EncryptedOutputDecryptsWithFreshKeys) {
  const std::string data = TextData(100000, 12);
  const Packed plain = Fuse(data);
  engine::ZipKeys keys;
  keys.Init("pass word");
  const Packed secret = Fuse(data, &keys);
  ASSERT_FALSE(secret.result.notPackable);
  // Equal lengths show encryption here adds no header bytes; it only changes each byte.
  ASSERT_EQ(secret.bytes.size(), plain.bytes.size());
  EXPECT_NE(secret.bytes, plain.bytes);
  // The key stream starts from the password alone, whatever came before it.
  engine::ZipKeys fresh;
  fresh.Init("pass word");
  std::string decrypted = secret.bytes;
  fresh.DecryptBuffer(reinterpret_cast<uint8_t*>(decrypted.data()), decrypted.size());
  EXPECT_TRUE(decrypted == plain.bytes);
  EXPECT_TRUE(Decode(decrypted, data.size()) == data);
}

TEST(FuseCompress, ProgressStepsAndFailuresOfTheSource) {
  const std::string data = TextData(2000000, 4);
  Packed p = Fuse(data, nullptr, 25);
  // 2000000 bytes with a step of 25 report each quarter exactly once.
  EXPECT_EQ(p.progress, (std::vector<uint8_t>{25, 50, 75, 100}));

  // A source that fails ends the run with its error; nothing is taken for a packed entry.
  size_t served = 0;
  engine::FuseRun run;
  // After more than 100000 bytes served, read throws. FuseCompress lets the exception out instead
  // of returning a result.
  run.read = [&](uint8_t* dst, size_t n) -> size_t {
    if (served > 100000) throw engine::EInOutError("Read error");
    std::fill(dst, dst + n, 'q');
    served += n;
    return n;
  };
  run.write = [](const uint8_t*, size_t) {};
  EXPECT_THROW(engine::FuseCompress(run), engine::EInOutError);
}

TEST(TempFileStream, DistinctFilesInTheTemporaryFolderRemovedAfterUse) {
  TempDir dir;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  // Default-constructed streams take their folder from TMPDIR; the original value is restored at
  // the end.
  setenv("TMPDIR", dir.path().c_str(), 1);
  std::string first, second;
  {
    engine::TTempFileStream a, b;
    first = a.FileName();
    second = b.FileName();
    EXPECT_NE(first, second);
    for (const std::string& f : {first, second}) {
      EXPECT_EQ(fs::path(f).parent_path(), dir.path());
      EXPECT_EQ(fs::path(f).filename().string().substr(0, 2), "BH");
      EXPECT_TRUE(fs::exists(f));
    }
    a.Write("image", 5);
    a.Seek(0);
    char back[5];
    ASSERT_TRUE(a.ReadExact(back, 5));
    EXPECT_EQ(std::string(back, 5), "image");
  }
  // Leaving the scope destroys both streams, which deletes their files.
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  // A kept file stays; one in a folder that does not exist cannot be made.
  {
    engine::TTempFileStream kept(dir.path().string());
    first = kept.FileName();
    // Keep stops the destructor from removing the file.
    kept.Keep();
  }
  EXPECT_TRUE(fs::exists(first));
  try {
    // Creating a file in a folder that does not exist throws EInOutError with the message checked
    // below.
    engine::TTempFileStream missing(dir / "no such folder");
    ADD_FAILURE() << "made a file";
  } catch (const engine::EInOutError& e) {
    EXPECT_STREQ(e.what(), "Error opening file");
  }
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace

}  // namespace engine_tests::bh_fuse
