// Writes archives with the test-only LZH-family encoders, so independent readers can check them:
//   make_lzh_samples lh1 OUT.lzh FILE...          every file as an -lh1- entry (level 0)
//   make_lzh_samples zoo OUT.zoo LH5.lzh FILE...  every file stored (method 0) and as LZW (method
//                                                 1), plus the first entry of LH5.lzh (an -lh5-
//                                                 archive made by another tool) as method 2
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/crc.h"
#include "tests/builders/lha_builder.h"
#include "tests/builders/zoo_builder.h"
#include "tests/builders/lh1_encoder.h"
#include "tests/builders/lha_stream.h"
#include "tests/builders/zoo_lzw_encoder.h"

namespace {

// Reads the whole file as bytes; a path that cannot be opened throws, which main reports before
// exiting 1.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// CRC-16 of the plain bytes from the engine, starting from 0; only the low 16 bits of the
// accumulator are kept.
uint16_t Crc16(const std::vector<uint8_t>& v) {
  uint32_t crc = 0;
  engine::Crc16Buffer(v.data(), static_cast<ptrdiff_t>(v.size()), crc);
  return static_cast<uint16_t>(crc);
}

constexpr uint32_t kDosDateTime = 0x58C16000;  // 1 June 2024, 12:00

// Keeps the part after the last slash; with no slash, find_last_of gives npos, and npos + 1 wraps
// to 0, so the whole path is kept.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

int main(int argc, char** argv) {
  try {
    // Both kinds need a kind, an output path and at least one more argument; zoo's extra archive
    // is checked below.
    if (argc < 4) throw std::runtime_error("usage: make_lzh_samples lh1|zoo OUT [LH5.lzh] FILE...");
    const std::string kind = argv[1], outPath = argv[2];
    std::string bytes;
    if (kind == "lh1") {
      std::vector<testbuild::LhaEntry> entries;
      for (int i = 3; i < argc; ++i) {
        const std::vector<uint8_t> data = ReadFile(argv[i]);
        const std::vector<uint8_t> packed = testenc::EncodeLh1(data);
        testbuild::LhaEntry e;
        e.name = BaseName(argv[i]);
        e.method = "-lh1-";
        // Level 0, so the base name goes in the header's single name field and no extended headers
        // are written.
        e.level = 0;
        e.dosDateTime = kDosDateTime;
        e.data.assign(packed.begin(), packed.end());
        e.crc = Crc16(data);
        // Set explicitly because data holds the packed stream, whose size is the builder's
        // default.
        e.originalSize = static_cast<uint32_t>(data.size());
        entries.push_back(e);
      }
      bytes = testbuild::BuildLha(entries);
    } else if (kind == "zoo") {
      if (argc < 5) throw std::runtime_error("zoo needs an -lh5- archive and files");
      std::vector<testbuild::ZooEntry> entries;
      // The test-side reader throws on a header level other than 0 or 1, and the method is checked
      // before any file is read.
      const testenc::LhaStream lh5 = testenc::FirstLhaStream(ReadFile(argv[3]));
      if (lh5.method != "-lh5-") throw std::runtime_error("the first entry of the -lh5- archive is " + lh5.method);
      for (int i = 4; i < argc; ++i) {
        const std::vector<uint8_t> data = ReadFile(argv[i]);
        // The name is cut to eight characters, then given a suffix that tells the stored copy and
        // the LZW copy apart.
        const std::string name = BaseName(argv[i]).substr(0, 8);
        testbuild::ZooEntry stored;
        stored.name = name + ".s";
        stored.dosDateTime = kDosDateTime;
        stored.data.assign(data.begin(), data.end());
        entries.push_back(stored);
        testbuild::ZooEntry lzw;
        lzw.name = name + ".l";
        lzw.method = 1;
        lzw.dosDateTime = kDosDateTime;
        const std::vector<uint8_t> packed = testenc::EncodeZooLzw(data);
        lzw.data.assign(packed.begin(), packed.end());
        lzw.originalSize = static_cast<uint32_t>(data.size());
        lzw.crc = Crc16(data);
        entries.push_back(lzw);
      }
      // The -lh5- stream goes in unchanged, with the size and CRC taken from that archive's header
      // instead of being computed here.
      testbuild::ZooEntry lzh;
      lzh.name = "lh5.dat";
      lzh.method = 2;
      lzh.dosDateTime = kDosDateTime;
      lzh.data.assign(lh5.packed.begin(), lh5.packed.end());
      lzh.originalSize = lh5.originalSize;
      lzh.crc = lh5.crc;
      entries.push_back(lzh);
      bytes = testbuild::BuildZoo(entries);
    } else {
      throw std::runtime_error("unknown kind " + kind);
    }
    std::ofstream out(outPath, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state is checked after the write, so both a failed open and a failed write end
    // here.
    if (!out) throw std::runtime_error("cannot write " + outPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_lzh_samples: %s\n", e.what());
    return 1;
  }
  return 0;
}
