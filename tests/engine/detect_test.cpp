#include <gtest/gtest.h>

#include <memory>

#include "tests/builders/shell.h"
#include "tests/builders/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "engine/core/admission.h"
#include "engine/crc.h"
#include "engine/detect/detect.h"
#include "engine/detect/pe_string_resources.h"
#include "tests/engine/pe_test_builder.h"

namespace engine_tests::detect {

namespace fs = std::filesystem;
using engine::TArcType;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes B(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}

void Place(Bytes& file, size_t at, const Bytes& what) {
  if (file.size() < at + what.size()) file.resize(at + what.size(), 0);
  std::copy(what.begin(), what.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

Bytes Padded(Bytes head, size_t size) {
  head.resize(size, 0);
  return head;
}

// Test-only: a ZIP archive of one stored entry whose offsets count from base (the stub before it).
Bytes StoredZip(uint32_t base, const std::string& comment) {
  const std::string name = "a.txt", data = "hello\n";
  uint32_t crc = engine::Crc32Of(data.data(), data.size());
  Bytes z;
  auto u16 = [&z](uint32_t v) { testbuild::Append16(z, v); };
  auto u32 = [&z](uint32_t v) { testbuild::Append32(z, v); };
  auto str = [&z](const std::string& s) { z.insert(z.end(), s.begin(), s.end()); };
  u32(0x04034B50), u16(10), u16(0), u16(0), u16(0), u16(0x21), u32(crc), u32(6), u32(6), u16(5), u16(0);
  str(name), str(data);
  uint32_t central = static_cast<uint32_t>(z.size());
  u32(0x02014B50), u16(20), u16(10), u16(0), u16(0), u16(0), u16(0x21), u32(crc), u32(6), u32(6), u16(5);
  u16(0), u16(0), u16(0), u16(0), u32(0), u32(base);
  str(name);
  uint32_t centralSize = static_cast<uint32_t>(z.size()) - central;
  u32(0x06054B50), u16(0), u16(0), u16(1), u16(1), u32(centralSize), u32(base + central);
  u16(static_cast<uint32_t>(comment.size())), str(comment);
  return z;
}

// Test-only: a 512-byte tar header with a correct checksum, followed by a 512-byte block.
Bytes TarFile(char typeflag, bool goodChecksum) {
  Bytes h(1024, 0);
  auto put = [&h](size_t at, const std::string& s) { std::copy(s.begin(), s.end(), h.begin() + at); };
  put(0, typeflag == '5' ? "docs/" : "a.txt");
  put(100, "0000644");
  put(108, "0001750");
  put(116, "0001750");
  put(124, "00000000000");
  put(136, "14712345670");
  h[156] = static_cast<uint8_t>(typeflag);
  put(257, "ustar");
  put(263, "00");
  put(148, "        ");
  unsigned sum = 0;
  for (int i = 0; i < 512; ++i) sum += h[i];
  char field[8];
  std::snprintf(field, sizeof field, "%06o", sum + (goodChecksum ? 0 : 1));
  put(148, field);
  h[154] = 0;
  return h;
}

class DetectFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<test_support::TempFolder>("detect_test");
    dir_ = folder_->path();
  }
  void TearDown() override { folder_.reset(); }
  std::unique_ptr<test_support::TempFolder> folder_;

  std::string Write(const std::string& name, const Bytes& bytes) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  engine::DetectResult Detect(const std::string& name, const Bytes& bytes) {
    return engine::DetectArchive(Write(name, bytes));
  }

  fs::path dir_;
};

struct PlainCase {
  const char* what;
  Bytes bytes;
  TArcType type;
  int64_t start;
};

TEST_F(DetectFiles, PlainFilesBySignature) {
  const PlainCase cases[] = {
      {"empty file", {}, TArcType::FileError, 1},
      {"5 bytes", B({0x50, 0x4B, 0x03, 0x04, 0}), TArcType::FileError, 1},
      {"6-byte ZIP", B({0x50, 0x4B, 0x03, 0x04, 0, 0}), TArcType::ZIP, 1},
      {"cabinet", Padded(B({'M', 'S', 'C', 'F'}), 64), TArcType::CAB, 1},
      {"Zip250", Padded(B({0, 0, 0, 0x50}), 64), TArcType::Zip250, 1},
      {"BH", Padded(B({0x42, 0x48, 0x05, 0x07}), 64), TArcType::BH, 1},
      {"HA", Padded(B({'H', 'A', 1, 0}), 64), TArcType::HA, 1},
      {"gzip", Padded(B({0x1F, 0x8B, 8, 0}), 64), TArcType::GZip, 1},
      {"compress", Padded(B({0x1F, 0x9D, 0x90}), 64), TArcType::GZip, 1},
      {"pack", Padded(B({0x1F, 0x1E}), 64), TArcType::GZip, 1},
      {"LZH-compressed", Padded(B({0x1F, 0xA0}), 64), TArcType::GZip, 1},
      {"compact", Padded(B({0x1F, 0x9E}), 64), TArcType::GZip, 1},
      {"ARJ", Padded(B({0x60, 0xEA, 0x29, 0}), 64), TArcType::ARJ, 1},
      {"ZOO", Padded(B({'Z', 'O', 'O', ' '}), 64), TArcType::ZOO, 1},
      {"LHA header", Padded(B({0x22, 0x5C, '-', 'l', 'h', '5', '-'}), 64), TArcType::LZH, 1},
      {"RAR", Padded(B({'R', 'a', 'r', '!'}), 64), TArcType::RAR, 1},
      {"PAK method 10", Padded(B({0x1A, 0x0A}), 64), TArcType::PAK, 1},
      {"PAK method 11", Padded(B({0x1A, 0x0B}), 64), TArcType::PAK, 1},
      {"ARC method 8", Padded(B({0x1A, 0x08}), 64), TArcType::ARC, 1},
      {"ARC method 9", Padded(B({0x1A, 0x09}), 64), TArcType::ARC, 1},
      {"ARC stored entry", Padded(B({0x1A, 0x02}), 64), TArcType::Unknown, 1},
      {"ARC self-extractor bytes", Padded(B({0xB7, 0x92}), 64), TArcType::ArcExe, 7717},
      {"ARC self-extractor bytes 2", Padded(B({0xB7, 0xDF}), 64), TArcType::ArcExe, 7717},
      {"text", Padded(B({'h', 'e', 'l', 'l', 'o'}), 64), TArcType::Unknown, 1},
  };
  for (const auto& c : cases) {
    auto r = Detect("plain.bin", c.bytes);
    EXPECT_EQ(r.type, c.type) << c.what << ": got " << engine::ArcTypeName(r.type);
    EXPECT_EQ(r.archiveStart, c.start) << c.what;
    if (!c.bytes.empty()) {
      EXPECT_EQ(r.archiveSize, static_cast<int64_t>(c.bytes.size())) << c.what;
    }
  }
}

TEST_F(DetectFiles, NamesThatAreNoReadableFile) {
  EXPECT_EQ(engine::DetectArchive("").type, TArcType::NA);
  EXPECT_EQ(engine::DetectArchive((dir_ / "missing.zip").string()).type, TArcType::FileError);
  EXPECT_EQ(engine::DetectArchive(dir_.string()).type, TArcType::FileError);  // a folder
}

// The leading bytes of each format as its files begin (written from the formats' own
// descriptions, not from the classifier), read as the little-endian word detection reads.
TEST(Classify, InsideAProgramOnlyTheSelfExtractingFormatsCount) {
  struct Case {
    std::string lead;
    TArcType plain, inProgram;
  };
  using std::string_literals::operator""s;
  const Case cases[] = {
      {"PK\3\4"s, TArcType::ZIP, TArcType::ZipExe},
      {"MSCF"s, TArcType::CAB, TArcType::NA},
      {"\0\0\0P"s, TArcType::Zip250, TArcType::Zip250Exe},
      {"BH\5\7"s, TArcType::BH, TArcType::BHExe},
      {"HA\2\0"s, TArcType::HA, TArcType::NA},
      {"\x1f\x8b\x08\0"s, TArcType::GZip, TArcType::NA},   // gzip
      {"\x1f\x9d\x90\0"s, TArcType::GZip, TArcType::NA},   // compress
      {"\x1f\x1e\0\0"s, TArcType::GZip, TArcType::NA},     // pack
      {"\x60\xea\x2c\0"s, TArcType::ARJ, TArcType::ArjExe},
      {"ZOO "s, TArcType::ZOO, TArcType::NA},
      {"\x22\x5c-lh5-"s, TArcType::LZH, TArcType::LzhExe},  // header size, sum, method
      {"Rar!"s, TArcType::RAR, TArcType::RarExe},
      {"\x1a\x0a\0\0"s, TArcType::PAK, TArcType::PakExe},
      {"\x1a\x0b\0\0"s, TArcType::PAK, TArcType::PakExe},
      {"\x1a\x08\0\0"s, TArcType::ARC, TArcType::ArcExe},
      {"\x1a\x09\0\0"s, TArcType::ARC, TArcType::ArcExe},
      {"\xb7\x92\0\0"s, TArcType::ArcExe, TArcType::ArcExe},
      {"xV4\x12"s, TArcType::Unknown, TArcType::Unknown},
      // The first test that holds decides: ARJ's mark in bytes 1 and 2 beats LZH's in 3 and 4.
      {"\x60\xea-l"s, TArcType::ARJ, TArcType::ArjExe},
  };
  for (const auto& c : cases) {
    const auto* b = reinterpret_cast<const uint8_t*>(c.lead.data());
    const uint32_t v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    int64_t start = 99;
    EXPECT_EQ(engine::ClassifySignature(1, v, start), c.plain) << std::hex << v;
    EXPECT_EQ(engine::ClassifySignature(0, v, start), c.inProgram) << std::hex << v;
    // That one self-extracting ARC program keeps its archive at a fixed place.
    EXPECT_EQ(start, c.lead[0] == '\xb7' ? 7717 : 99) << std::hex << v;
  }
}

TEST(Classify, DigitsOnly) {
  EXPECT_EQ(engine::DigitsOnly("12345"), "12345");
  EXPECT_EQ(engine::DigitsOnly("0"), "0");
  EXPECT_EQ(engine::DigitsOnly(""), "");
  EXPECT_EQ(engine::DigitsOnly("12a"), "");
  EXPECT_EQ(engine::DigitsOnly(" 12"), "");
  EXPECT_EQ(engine::DigitsOnly("-1"), "");
}

// The builder's string tables, read back by our reader (and, where 7-Zip is here, by it too).
TEST_F(DetectFiles, PeBuilderStringsReadBack) {
  Bytes pe = testpe::BuildPe({{1, "123"}, {2, "12345"}, {17, "hello"}, {40, "x"}});
  engine::MemorySource src(pe);
  engine::PeStringResources res(src);
  ASSERT_TRUE(res.Loadable());
  EXPECT_EQ(res.Get(1, 5), "123");
  EXPECT_EQ(res.Get(2, 3), "123");  // cut at the buffer's length
  EXPECT_EQ(res.Get(17, 5), "hello");
  EXPECT_EQ(res.Get(40, 5), "x");
  EXPECT_EQ(res.Get(3, 5), "");  // in a block, but empty
  EXPECT_FALSE(res.Get(100, 5).has_value());  // no such block

  Bytes stub = testpe::DosStub(1, 100, 200);
  engine::MemorySource dos(stub);
  EXPECT_FALSE(engine::PeStringResources(dos).Loadable());

  if (std::system("command -v 7zz >/dev/null 2>&1") != 0) FAIL() << "7zz not installed";
  std::string exe = Write("strings.exe", pe);
  std::string out = (dir_ / "out").string();
  ASSERT_EQ(std::system(("7zz x -y -o" + out + " " + exe + " >/dev/null").c_str()), 0);
  std::ifstream in(out + "/.rsrc/string.txt", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), {});
  std::string text;  // 7-Zip writes the table as UTF-16 "id<TAB>text" lines
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    if (raw[i] != '\r' && !(raw[i] == '\xFF' && raw[i + 1] == '\xFE')) text += raw[i];
  EXPECT_EQ(text, "1\t123\n2\t12345\n17\thello\n40\tx\n");
}

struct SfxCase {
  const char* what;
  std::map<uint32_t, std::string> strings;
  TArcType type;
  int64_t start, sfxOffset;
};

TEST_F(DetectFiles, ProgramsWithStringResources) {
  const SfxCase cases[] = {
      {"resource 2", {{1, "0"}, {2, "12345"}}, TArcType::ZipExe, 12346, 12345},
      {"resource 1", {{1, "12345"}}, TArcType::ZipExe, 12346, 0},
      {"resource 4", {{1, "0"}, {2, "1"}, {3, "2"}, {4, "12345"}}, TArcType::ZipExe, 12346, 0},
      {"at most 5 characters", {{1, "1234567"}}, TArcType::ZipExe, 12346, 0},
      {"resource 1 not digits", {{1, "12a"}, {2, "12345"}}, TArcType::Unknown, 1, 0},
      {"resource 1 missing", {{2, "12345"}}, TArcType::Unknown, 1, 0},
      {"resource 1 beyond the file", {{1, "99999"}, {2, "12345"}}, TArcType::Unknown, 1, 0},
      {"the ARC program's bytes", {{1, "0"}, {2, "300"}}, TArcType::ArcExe, 7718, 7717},
      {"a cabinet inside a program", {{1, "400"}, {2, "12345"}}, TArcType::NA, 401, 0},
  };
  for (const auto& c : cases) {
    Bytes file = testpe::BuildPe(c.strings);
    Place(file, 300, B({0xB7, 0x92, 0, 0}));
    Place(file, 400, B({'M', 'S', 'C', 'F'}));
    Place(file, 12345, B({0x50, 0x4B, 0x03, 0x04}));
    Place(file, 20000, B({0}));
    auto r = Detect("sfx.exe", file);
    EXPECT_EQ(r.type, c.type) << c.what << ": got " << engine::ArcTypeName(r.type);
    if (c.type != TArcType::Unknown) {  // an unknown type's start means nothing
      EXPECT_EQ(r.archiveStart, c.start) << c.what;
    }
    EXPECT_EQ(r.sfxArchiveOffset, c.sfxOffset) << c.what;
  }
}

TEST_F(DetectFiles, StringTableInAnotherLanguage) {
  Bytes file = testpe::BuildPe({{1, "12345"}}, 0x407);
  Place(file, 12345, B({0x60, 0xEA, 0, 0}));
  auto r = Detect("german.exe", file);
  EXPECT_EQ(r.type, TArcType::ArjExe);
  EXPECT_EQ(r.archiveStart, 12346);
}

TEST_F(DetectFiles, ArchiveAtTheEndOfTheProgramImage) {
  // pages 2, 48 bytes in the last page: the image ends at E = 560.
  struct Case {
    const char* what;
    Bytes atE;
    TArcType type;
    int64_t start;
  };
  const Case cases[] = {
      {"ARJ at E", B({0x60, 0xEA, 0x29, 0}), TArcType::ArjExe, 561},
      {"ARJ at E + 2", B({'x', 'y', 0x60, 0xEA}), TArcType::ArjExe, 563},
      {"ZIP at E", B({0x50, 0x4B, 0x03, 0x04}), TArcType::ZipExe, 561},
      {"LHA at E", B({0x22, 0x5C, '-', 'l'}), TArcType::LzhExe, 561},
      {"cabinet at E", B({'M', 'S', 'C', 'F'}), TArcType::NA, 561},
      {"gzip at E", B({0x1F, 0x8B, 8, 0}), TArcType::NA, 561},
      {"the ARC program's bytes at E", B({0xB7, 0x92, 0, 0}), TArcType::ArcExe, 7717},
      {"nothing at E", B({1, 2, 3, 4}), TArcType::Unknown, 0},
  };
  for (const auto& c : cases) {
    Bytes file = testpe::DosStub(2, 48, 600);
    Place(file, 560, c.atE);
    auto r = Detect("dos.exe", file);
    EXPECT_EQ(r.type, c.type) << c.what << ": got " << engine::ArcTypeName(r.type);
    if (c.type != TArcType::Unknown) {
      EXPECT_EQ(r.archiveStart, c.start) << c.what;
    }
    EXPECT_EQ(r.sfxArchiveOffset, 0) << c.what;
  }
  // An image end at or past the file's end, or before its start, is not looked at.
  for (auto [pages, last] : {std::pair{2, 88}, std::pair{3, 0}, std::pair{0, 100}}) {
    Bytes file = testpe::DosStub(static_cast<uint16_t>(pages), static_cast<uint16_t>(last), 600);
    Place(file, 596, B({0x60, 0xEA, 0, 0}));
    EXPECT_EQ(Detect("dos.exe", file).type, TArcType::Unknown) << pages << " pages, " << last;
  }
}

TEST_F(DetectFiles, ZipAppendedToAProgram) {
  struct Case {
    std::string comment;
    TArcType type;
  };
  // The end record is found with no comment and with a one-byte comment; a longer one hides it.
  const Case cases[] = {{"", TArcType::ZipExe}, {"x", TArcType::ZipExe}, {"ab", TArcType::Unknown},
                        {"a longer archive comment", TArcType::Unknown}};
  for (const auto& c : cases) {
    Bytes file = testpe::DosStub(0, 0, 100);
    Bytes zip = StoredZip(100, c.comment);
    file.insert(file.end(), zip.begin(), zip.end());
    auto r = Detect("zipsfx.exe", file);
    EXPECT_EQ(r.type, c.type) << "comment '" << c.comment << "': got " << engine::ArcTypeName(r.type);
    if (c.type == TArcType::ZipExe) {
      EXPECT_EQ(r.archiveStart, 100);  // the local-header offset as stored
    }
  }
  // A zip appended without moving its offsets: the central directory is not where the end
  // record says, so nothing is found.
  Bytes file = testpe::DosStub(0, 0, 100);
  Bytes zip = StoredZip(0, "");
  file.insert(file.end(), zip.begin(), zip.end());
  EXPECT_EQ(Detect("moved.exe", file).type, TArcType::Unknown);
}

// A level-1 LHA header begins with its size and a checksum that the entry's time moves: at some
// times of day a jlha archive began with 1F 8B (gzip), 1A 08 (ARC) ... and was listed as that.
// Each row picks a name length (the size byte) and a file time that makes jlha write the other
// format's mark; the archive stays LHA.
TEST_F(DetectFiles, LhaHeadersThatBeginLikeAnotherFormat) {
  struct Row {
    const char* what;
    size_t nameLength;  // the header size byte is 25 + the name's length
    uint8_t sum;
  };
  const Row rows[] = {
      {"gzip", 6, 0x8B}, {"compress", 6, 0x9D}, {"pack", 6, 0x1E}, {"compact", 6, 0x9E},
      {"LZH-compressed", 6, 0xA0}, {"ARC", 1, 0x08}, {"PAK", 1, 0x0A}, {"HA", 47, 'A'},
      {"ZOO", 65, 'O'}, {"RAR", 57, 'a'}, {"ARJ", 71, 0xEA},
  };
  // jlha is a Java program and slow to start: each round runs its archives side by side, one
  // folder each, and the first round runs once per name.
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  };
  // Archives t.lzh in folders of dir_, each holding a file of 100 bytes with the name and time.
  auto make = [&](const std::vector<std::tuple<std::string, std::string, std::string>>& folderNameTime) {
    std::string cmd = "cd " + test_support::Quote(dir_.string()) + " && export TZ=UTC && {";
    for (const auto& [folder, name, time] : folderNameTime) {
      const std::string f = test_support::Quote(folder), n = test_support::Quote(name);
      fs::create_directories(dir_ / folder);
      std::ofstream(dir_ / folder / name, std::ios::binary) << std::string(100, 'x');
      cmd += " (cd " + f + " && touch -d '2026-12-15 " + time + "' " + n + " && jlha a1q t.lzh " + n +
             " >/dev/null 2>&1) &";
    }
    cmd += " wait; }";
    EXPECT_EQ(test_support::RunShell(cmd), 0) << cmd;
  };
  auto nameOf = [](const Row& row) {
    return row.nameLength > 4 ? std::string(row.nameLength - 4, 'n') + ".txt" : std::string(row.nameLength, 'n');
  };
  std::set<std::string> names;
  for (const Row& row : rows) names.insert(nameOf(row));
  std::vector<std::tuple<std::string, std::string, std::string>> firsts;
  for (const std::string& name : names) firsts.emplace_back("first-" + name, name, "12:00:00");
  make(firsts);
  std::vector<std::tuple<std::string, std::string, std::string>> marked;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Bytes first = read(dir_ / ("first-" + nameOf(row)) / "t.lzh");
    ASSERT_GT(first.size(), 22u);
    ASSERT_EQ(first[0], 25 + row.nameLength);
    // The checksum less the time's two bytes; find a time of that day whose bytes make up the rest.
    const int rest = first[1] - first[15] - first[16];
    std::string time;
    for (int t = 0; t < 24 * 3600 && time.empty(); t += 2) {
      const int h = t / 3600, m = t / 60 % 60, s = t % 60;
      const int word = h << 11 | m << 5 | s / 2;
      if (((rest + (word & 0xFF) + (word >> 8)) & 0xFF) == row.sum) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
        time = text;
      }
    }
    ASSERT_FALSE(time.empty());
    marked.emplace_back(std::string("mark-") + row.what, nameOf(row), time);
  }
  make(marked);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.what);
    const fs::path archive = dir_ / std::get<0>(marked[i]) / "t.lzh";
    const Bytes lha = read(archive);
    ASSERT_GT(lha.size(), 22u);
    ASSERT_EQ(lha[1], row.sum) << "jlha wrote the mark at " << std::get<2>(marked[i]);
    const auto r = engine::DetectArchive(archive.string());
    EXPECT_EQ(r.type, TArcType::LZH) << "got " << engine::ArcTypeName(r.type);
    EXPECT_EQ(r.archiveStart, 1);
  }
  // A damaged sum is no LHA header: the first bytes decide as before.
  Bytes gzipLike = read(dir_ / "first-nn.txt" / "t.lzh");
  gzipLike[1] = 0x8B;
  EXPECT_EQ(Detect("bad.lzh", gzipLike).type, TArcType::GZip);
}

TEST_F(DetectFiles, TarByExtensionAndFirstHeader) {
  struct Case {
    const char* what;
    const char* name;
    Bytes bytes;
    TArcType type;
  };
  Bytes file600 = TarFile('0', true);
  file600.resize(600);
  Bytes oldStyle = TarFile('0', false);
  oldStyle[156] = 0;
  const Case cases[] = {
      {"600 bytes, type 0", "A.TAR", file600, TArcType::TAR},
      {"lower-case extension", "a.tar", TarFile('0', true), TArcType::TAR},
      {"not named .tar", "A.TXT", file600, TArcType::Unknown},
      {"no extension", "tarfile", file600, TArcType::Unknown},
      {"512 bytes", "A.TAR", Padded(TarFile('0', true), 512), TArcType::Unknown},
      {"type NUL, bad checksum", "a.tar", oldStyle, TArcType::TAR},
      {"hard link, bad checksum", "a.tar", TarFile('1', false), TArcType::TAR},
      {"folder", "a.tar", TarFile('5', true), TArcType::TAR},
      {"GNU long name", "a.tar", TarFile('L', true), TArcType::TAR},
      {"GNU long link", "a.tar", TarFile('K', true), TArcType::TAR},
      {"pax header", "a.tar", TarFile('x', true), TArcType::TAR},
      {"pax global header", "a.tar", TarFile('g', true), TArcType::TAR},
      {"folder, bad checksum", "a.tar", TarFile('5', false), TArcType::Unknown},
      {"zeros", "a.tar", Bytes(1024, 0x20), TArcType::Unknown},
  };
  for (const auto& c : cases) {
    auto r = Detect(c.name, c.bytes);
    EXPECT_EQ(r.type, c.type) << c.what << ": got " << engine::ArcTypeName(r.type);
  }
}

// Damage to any byte of a program's headers or resource tree must be survived: no crash, no
// hang, no read outside the file (the sanitizer build watches the last).
TEST(DetectHostile, EveryDamagedByteOfAProgramIsSurvived) {
  Bytes pe = testpe::BuildPe({{1, "0"}, {2, "1500"}, {33, "text"}});
  Place(pe, 1500, B({0x50, 0x4B, 0x03, 0x04}));
  const uint8_t values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
  for (size_t at = 0; at < 0x400 && at < pe.size(); ++at) {
    for (uint8_t v : values) {
      Bytes damaged = pe;
      damaged[at] = v;
      engine::MemorySource src(damaged);
      auto r = engine::DetectArchiveIn(src, "damaged.exe");
      ASSERT_NE(r.type, TArcType::FileError);
    }
  }
  // Directory entries that point back at the root, or far outside the section.
  for (uint32_t off : {0x80000000u, 0x80000018u, 0xFFFFFFFFu, 0x7FFFFFF0u}) {
    for (size_t at = 0x200 + 16; at < 0x280; at += 4) {
      Bytes damaged = pe;
      testpe::Put32(damaged, at, off);
      engine::MemorySource src(damaged);
      engine::DetectArchiveIn(src, "loop.exe");
    }
  }
}

TEST_F(DetectFiles, ArcprobePrintsTypeAndStart) {
  Bytes file = testpe::BuildPe({{1, "0"}, {2, "12345"}});
  Place(file, 12345, B({0x50, 0x4B, 0x03, 0x04, 0, 0}));
  std::string sfx = Write("probe.exe", file);
  std::string text = Write("probe.txt", Padded(B({'h', 'i'}), 40));
  auto run = [](const std::string& args, std::string& out) {
    return test_support::RunShell(std::string(PARCELON_ARCPROBE) + " " + args + " 2>/dev/null", &out);
  };
  std::string out;
  EXPECT_EQ(run("detect " + sfx, out), 0);
  EXPECT_EQ(out, "ZipExe\t12346\n");
  EXPECT_EQ(run("detect " + text, out), 1);
  EXPECT_EQ(out, "Unknown\t1\n");
  EXPECT_EQ(run("detect", out), 2);
  EXPECT_EQ(run("detect a b", out), 2);
}

}  // namespace

}  // namespace engine_tests::detect
