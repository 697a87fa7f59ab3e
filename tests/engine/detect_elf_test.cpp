// Linux programs with an archive after their image: the self-extracting programs that Make
// Self Exe writes from our stub.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/byte_source.h"
#include "engine/detect/detect.h"
#include "engine/detect/elf_image.h"
#include "tests/builders/lha_builder.h"
#include "tests/builders/temp_folder.h"

namespace engine_tests::detect_elf {

using engine::TArcType;
using Bytes = std::vector<uint8_t>;

namespace {

// Test-only: a field of n bytes in either byte order.
void PutField(Bytes& b, size_t at, uint64_t v, unsigned n, bool big) {
  // The buffer grows with zeros when the field would pass its end; byte i of the value, lowest
  // first, lands at at + i in little-endian order or at at + n - 1 - i in big-endian, so 0x0102
  // over two big-endian bytes gives 01 02.
  if (b.size() < at + n) b.resize(at + n, 0);
  for (unsigned i = 0; i < n; ++i) b[at + (big ? n - 1 - i : i)] = static_cast<uint8_t>(v >> (8 * i));
}

// With the defaults the ELF64 image ends at the section table's end, 0x200 + 3 * 64 = 0x2C0. The
// NOBITS section's 0x100000 bytes reach far past that, yet the expected end ignores them.
struct ElfShape {
  bool is64 = true;
  bool big = false;
  uint64_t segmentEnd = 0x180;   // one loadable segment from 0 to here
  uint64_t sectionsAt = 0x200;   // section header table: a null section, a .text, a .bss
  uint64_t bssSize = 0x100000;   // takes no file bytes
};

// Test-only: a minimal ELF program of the given shape; its image ends after the section table.
Bytes Elf(const ElfShape& s, uint64_t* imageEnd = nullptr) {
  // Offsets follow the two class layouts: byte 4 is 2 for 64-bit, byte 5 is 2 for big-endian, and
  // byte 6 is version 1. Section entry 0 stays all zero as the null section.
  const bool w = s.is64;
  const unsigned word = w ? 8 : 4;
  const size_t ehsize = w ? 64 : 52, phentsize = w ? 56 : 32, shentsize = w ? 64 : 40;
  Bytes b(ehsize, 0);
  b[0] = 0x7F, b[1] = 'E', b[2] = 'L', b[3] = 'F', b[4] = w ? 2 : 1, b[5] = s.big ? 2 : 1, b[6] = 1;
  PutField(b, 16, 2, 2, s.big);                 // executable
  PutField(b, w ? 32 : 28, ehsize, word, s.big);  // program headers right after
  PutField(b, w ? 40 : 32, s.sectionsAt, word, s.big);
  PutField(b, w ? 54 : 42, phentsize, 2, s.big);
  PutField(b, w ? 56 : 44, 1, 2, s.big);
  PutField(b, w ? 58 : 46, shentsize, 2, s.big);
  PutField(b, w ? 60 : 48, 3, 2, s.big);
  const size_t ph = ehsize;
  PutField(b, ph, 1, 4, s.big);                                  // PT_LOAD
  PutField(b, ph + (w ? 8 : 4), 0, word, s.big);                 // p_offset
  PutField(b, ph + (w ? 32 : 16), s.segmentEnd, word, s.big);    // p_filesz
  auto section = [&](int i, uint32_t type, uint64_t off, uint64_t size) {
    const size_t at = s.sectionsAt + i * shentsize;
    PutField(b, at + 4, type, 4, s.big);
    PutField(b, at + (w ? 24 : 16), off, word, s.big);
    PutField(b, at + (w ? 32 : 20), size, word, s.big);
  };
  // The table is sized before the entries are written, so the file covers all three entries even
  // where the last one holds only zeros.
  b.resize(s.sectionsAt + 3 * shentsize, 0);
  section(1, 1, ehsize + phentsize, 0x40);   // PROGBITS inside the segment
  section(2, 8, 0x180, s.bssSize);           // NOBITS
  // A segment longer than the table is padded with zeros so its p_filesz stays inside the file.
  // The reported end is therefore the larger of the segment end and the table end.
  if (b.size() < s.segmentEnd) b.resize(s.segmentEnd, 0);
  if (imageEnd) *imageEnd = b.size();
  return b;
}

// The archive starts at the first byte after the image, which is the position detection looks at.
Bytes Join(Bytes program, const std::string& archive) {
  program.insert(program.end(), archive.begin(), archive.end());
  return program;
}

std::string Lzh() {
  testbuild::LhaEntry entry;
  entry.name = "a.txt";
  entry.data = "hello\n";
  return testbuild::BuildLha({entry});
}

// Each Detect call truncates and rewrites the same temporary file, then runs file-based detection
// on it, so every case replaces the one before.
class DetectElf : public ::testing::Test {
 protected:
  test_support::TempFolder tmp_{"detect_elf"};
  engine::DetectResult Detect(const Bytes& bytes) {
    const std::string path = tmp_ / "program";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return engine::DetectArchive(path);
  }
};

// A cabinet is recognised but has no self-extracting type, so it gives NA. Text and an empty tail
// give Unknown, and for those the start is not checked.
TEST_F(DetectElf, ArchiveAtTheImageEndGivesTheSelfExtractingType) {
  struct Case {
    const char* what;
    std::string archive;
    TArcType type;
  };
  const Case cases[] = {
      {"ZIP", std::string("PK\3\4", 4) + std::string(40, '\0'), TArcType::ZipExe},
      {"LZH", Lzh(), TArcType::LzhExe},
      {"BH", std::string("BH\5\7", 4) + std::string(40, '\0'), TArcType::BHExe},
      {"ARJ", std::string("\x60\xEA", 2) + std::string(40, '\0'), TArcType::ArjExe},
      {"cabinet (listed only in plain form)", std::string("MSCF") + std::string(40, '\0'), TArcType::NA},
      {"text", std::string("just some text after the program"), TArcType::Unknown},
      {"nothing", "", TArcType::Unknown},
  };
  // Every archive is tried behind all four combinations of class and byte order.
  for (bool is64 : {true, false}) {
    for (bool big : {false, true}) {
      ElfShape shape;
      shape.is64 = is64;
      shape.big = big;
      uint64_t end = 0;
      const Bytes program = Elf(shape, &end);
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (is64 ? " ELF64" : " ELF32") + (big ? " big-endian" : ""));
        const engine::DetectResult r = Detect(Join(program, c.archive));
        EXPECT_EQ(r.type, c.type);
        if (c.type != TArcType::Unknown && c.type != TArcType::NA) {
          // archiveStart counts from 1, so an archive that begins right at image end E is reported
          // as E + 1.
          EXPECT_EQ(r.archiveStart, static_cast<int64_t>(end) + 1);
          EXPECT_EQ(r.sfxArchiveOffset, 0);
        }
      }
    }
  }
}

// In the usual layout the section table closes the file, so the image end equals the file size.
TEST_F(DetectElf, ImageEndIsTheFurthestSegmentSectionOrTable) {
  ElfShape sectionsLast;  // the usual layout: the section table closes the file
  uint64_t end = 0;
  Bytes b = Elf(sectionsLast, &end);
  engine::MemorySource src(b);
  EXPECT_EQ(engine::ElfImageEnd(src), static_cast<int64_t>(end));

  // Here the table ends at 0x100 + 0xC0 = 0x1C0, while the segment ends at 0x400. The file is
  // padded to 0x400, and the furthest point wins.
  ElfShape segmentLast;  // a segment that runs past the section table
  segmentLast.sectionsAt = 0x100;
  segmentLast.segmentEnd = 0x400;
  b = Elf(segmentLast);
  engine::MemorySource src2(b);
  EXPECT_EQ(engine::ElfImageEnd(src2), 0x400);
}

// Each damage writes a little-endian field into the default ELF64 program. Offset 32 is the
// program-header offset, 40 the section-table offset, 54 and 58 the entry sizes, 60 the section
// count, and 64 + 32 the segment's file size. In every case there must be no image end, and the
// appended LZH archive must not be found.
TEST_F(DetectElf, MalformedHeadersGiveNoImageEndAndNoType) {
  uint64_t end = 0;
  const Bytes good = Elf({}, &end);
  const std::string lzh = Lzh();
  struct Damage {
    const char* what;
    size_t at;
    uint64_t value;
    unsigned n;
  };
  const Damage damages[] = {
      {"unknown class", 4, 3, 1},
      {"unknown byte order", 5, 0, 1},
      {"program headers past the end", 32, 0xFFFFFFFFFFFF0000ull, 8},
      {"segment past the end", 64 + 32, 0x7FFFFFFFFFFFFFFFull, 8},
      {"section table past the end", 40, 0xFFFFFFFFFFFFFFF0ull, 8},
      {"program header too small", 54, 8, 2},
      {"section header too small", 58, 8, 2},
      {"many sections, table cut short", 60, 0xFFFF, 2},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Bytes bad = good;
    PutField(bad, d.at, d.value, d.n, false);
    engine::MemorySource src(bad);
    EXPECT_FALSE(engine::ElfImageEnd(src).has_value());
    EXPECT_EQ(Detect(Join(bad, lzh)).type, TArcType::Unknown);
  }
  // Cut inside the header.
  Bytes cut(good.begin(), good.begin() + 20);
  engine::MemorySource src(cut);
  EXPECT_FALSE(engine::ElfImageEnd(src).has_value());
  EXPECT_EQ(Detect(cut).type, TArcType::Unknown);
}

// A program of the system's own (a small one: this test's binary, tens of megabytes with its
// debug information, adds scanning time and no case).
TEST_F(DetectElf, ARealProgramWithAnArchiveAppended) {
  // A real program's image ends exactly at its file end. Without an archive nothing is found, and
  // with one the start is the file size plus 1.
  std::ifstream real("/bin/true", std::ios::binary);
  Bytes program((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
  ASSERT_GT(program.size(), 1000u);
  EXPECT_EQ(Detect(program).type, TArcType::Unknown);
  const engine::DetectResult r = Detect(Join(program, Lzh()));
  EXPECT_EQ(r.type, TArcType::LzhExe);
  EXPECT_EQ(r.archiveStart, static_cast<int64_t>(program.size()) + 1);
}

}  // namespace

}  // namespace engine_tests::detect_elf
