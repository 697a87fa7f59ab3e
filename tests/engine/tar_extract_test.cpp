// The TAR extractor on archives made by GNU tar in its four formats, and on damaged and
// hostile forms of them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/formats/tar/tar_header.h"
#include "engine/formats/tar/untar.h"
#include "engine/messages.h"
#include "tests/engine/extract_run_support.h"

namespace engine_tests::tar_extract {

using namespace engine;
using namespace extract_support;

namespace {

const std::string kLongDir = "a_rather_long_folder_name_that_needs_the_ustar_prefix_field_to_be_stored";
const std::string kLongName = "and_a_file_name_that_pushes_the_whole_path_well_beyond_one_hundred_bytes.txt";
const std::string kVeryLongName = std::string(150, 'n') + ".txt";  // longer than any header field

RunResult Extract(const fs::path& archive, const fs::path& out, const std::string& spec = "*.*",
                  std::function<void(TUnTAR&, Recorder&)> setup = {}) {
  return ExtractWith<TUnTAR>(archive, out, spec, setup, true);
}

int Ends(const RunResult& r, bool passed) { return static_cast<int>(std::count_if(r.events.begin(), r.events.end(), [&](const Event& e) { return e.kind == "end" && e.value == passed; })); }

// Regular files below root (links not followed), as relative paths.
std::vector<std::string> Files(const fs::path& root) {
  std::vector<std::string> v;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && !e.is_symlink()) v.push_back(fs::relative(e.path(), root).string());
  std::sort(v.begin(), v.end());
  return v;
}

bool NoLinksBelow(const fs::path& root) {
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_symlink()) return false;
  return true;
}

// A tree of files, empty folders and links, and the files a tar of it must give back.
struct TarSources {
  test_support::TempFolder tmp{"tar_extract"};
  fs::path src = tmp.path() / "src";

  TarSources() {
    WriteBytes(src / "hello.txt", {'h', 'i', '\n'});
    WriteBytes(src / "empty.txt", {});
    WriteBytes(src / "b513.bin", NoiseData(513, 1));  // the next header sits 1536 bytes on
    WriteBytes(src / "after513.txt", TextData(700, 2));
    WriteBytes(src / "text.txt", TextData(300000, 3));
    WriteBytes(src / "dir/noise.bin", NoiseData(70000, 4));
    WriteBytes(src / (kLongDir + "/" + kLongName), TextData(3888, 5));
    WriteBytes(src / kVeryLongName, TextData(100, 6));
    fs::create_directories(src / "emptydir");
    fs::create_directories(src / "deep/er");
    EXPECT_EQ(Shell(src, "ln -s hello.txt link && ln hello.txt hard.txt && ln -s " + std::string(120, 't') + " longlink"), 0);
  }

  // What each format can hold; hello.txt comes before its hard link.
  std::string Members(const std::string& format) const {
    std::string m = "hello.txt hard.txt link empty.txt b513.bin after513.txt text.txt dir emptydir deep";
    if (format != "v7") m += " " + kLongDir;
    if (format == "gnu" || format == "pax") m += " " + kVeryLongName + " longlink";
    return m;
  }
  fs::path Make(const std::string& format) {
    const fs::path tar = tmp.path() / (format + ".tar");
    EXPECT_EQ(Shell(src, "tar --format=" + format + " -cf " + Quote(tar.string()) + " " + Members(format)), 0) << format;
    return tar;
  }
};

// Sets a header's checksum field to the sum of its bytes.
void FixChecksum(Bytes& b, size_t header) {
  unsigned sum = 0;
  for (size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : b[header + i];
  char field[8];
  std::snprintf(field, sizeof field, "%06o", sum);
  std::copy(field, field + 7, b.begin() + static_cast<std::ptrdiff_t>(header + 148));
}

}  // namespace

// Every format GNU tar writes: long names (prefix field, GNU long-name entries, pax records),
// empty files and folders and a 513-byte file extract byte-identical; links are passed over with
// 26900 and never made; every OnEnd passes.
TEST(TarExtract, PeerFormatsByteIdentical) {
  TarSources s;
  for (const std::string format : {"v7", "ustar", "gnu", "pax"}) {
    SCOPED_TRACE(format);
    const fs::path tar = s.Make(format);
    const fs::path out = s.tmp.path() / ("out_" + format);
    RunResult r = Extract(tar, out);
    EXPECT_FALSE(r.raised);

    std::vector<std::string> want = {"after513.txt", "b513.bin", "dir/noise.bin", "empty.txt", "hello.txt", "text.txt"};
    if (format != "v7") want.push_back(kLongDir + "/" + kLongName);
    if (format == "gnu" || format == "pax") want.push_back(kVeryLongName);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Files(out), want);
    for (const auto& f : want) EXPECT_TRUE(ReadBytes(out / f) == ReadBytes(s.src / f)) << f;
    EXPECT_TRUE(fs::is_directory(out / "emptydir"));
    EXPECT_TRUE(fs::is_directory(out / "deep/er"));
    EXPECT_TRUE(NoLinksBelow(out));

    const int links = format == "gnu" || format == "pax" ? 3 : 2;
    EXPECT_EQ(r.codes, std::vector<int>(links, msg::SkippedFile));
    EXPECT_EQ(Ends(r, true), static_cast<int>(want.size()));
    EXPECT_EQ(Ends(r, false), 0);
  }
}

// The numeric fields: octal with any terminator or none (sizes past 32 bits), GNU base-256,
// and what is no number.
TEST(TarExtract, NumericFields) {
  struct Case {
    std::string field;
    std::optional<int64_t> value;
  } cases[] = {
      {std::string("00000000644 ", 12), 420},
      {std::string("0000644\0\0\0\0\0", 12), 420},
      {std::string("   644     ", 12), 420},
      {std::string("77777777777\0", 12), 8589934591},
      {"777777777777", 68719476735},  // all twelve digits, no terminator
      {std::string("\x80\0\0\0\0\0\0\x02\0\0\0\0", 12), 8589934592},
      {std::string("\x80\0\0\0\0\0\0\0\0\0\x02\x01", 12), 513},
      {std::string("\xff\xff\xff\xff\xff\xff\xff\xfe", 8), -2},
      {std::string("\x80\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 12), std::nullopt},  // past 64 bits
      {std::string("0000x644\0\0\0\0", 12), std::nullopt},
      {std::string("00000009000\0", 12), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(TarNumber(reinterpret_cast<const uint8_t*>(c.field.data()), c.field.size()), c.value);
  }
}

// A size written in base-256 (as GNU tar does for sizes octal cannot hold) is read; GNU tar
// reads the patched archive alike.
TEST(TarExtract, Base256Size) {
  TarSources s;
  EXPECT_EQ(Shell(s.src, "tar --format=gnu -cf ../one.tar b513.bin after513.txt"), 0);
  Bytes b = ReadBytes(s.tmp.path() / "one.tar");
  std::fill(b.begin() + 124, b.begin() + 136, 0);
  b[124] = 0x80, b[134] = 0x02, b[135] = 0x01;  // 513
  FixChecksum(b, 0);
  WriteBytes(s.tmp.path() / "b256.tar", b);
  ASSERT_EQ(Shell(s.tmp.path(), "mkdir peer && tar -xf b256.tar -C peer"), 0);
  RunResult r = Extract(s.tmp.path() / "b256.tar", s.tmp.path() / "out");
  EXPECT_TRUE(r.codes.empty());
  for (const std::string f : {"b513.bin", "after513.txt"}) {
    EXPECT_TRUE(ReadBytes(s.tmp.path() / "out" / f) == ReadBytes(s.src / f)) << f;
    EXPECT_TRUE(ReadBytes(s.tmp.path() / "peer" / f) == ReadBytes(s.src / f)) << f;
  }
}

// Damage: a short copy fails its entry (OnEnd false, nothing left); a bad header checksum, a
// size that is no number, a header or an entry's padding cut short ends the run with the error
// leaving the call;
// an archive without its closing blocks, or with junk after them, ends quietly.
TEST(TarExtract, DamagedArchives) {
  TarSources s;
  const fs::path good = s.tmp.path() / "good.tar";
  ASSERT_EQ(Shell(s.src, "tar --format=ustar -cf " + Quote(good.string()) + " hello.txt text.txt after513.txt"), 0);
  const Bytes g = ReadBytes(good);
  const size_t textHeader = 1024, afterHeader = 1024 + 512 + 300032;
  struct Case {
    std::string what;
    std::function<void(Bytes&)> damage;
    std::vector<int> codes;
    bool raised;
    std::vector<std::string> files;
  } cases[] = {
      {"cut in the data", [](Bytes& b) { b.resize(1024 + 512 + 1000); }, {msg::ReadError}, false, {"hello.txt"}},
      {"bad checksum", [&](Bytes& b) { b[afterHeader + 5] ^= 1; }, {msg::HeaderCrcError}, true, {"hello.txt", "text.txt"}},
      {"size no number", [&](Bytes& b) { b[textHeader + 128] = 'x'; FixChecksum(b, textHeader); }, {msg::BadFileHeader}, true, {"hello.txt"}},
      {"no closing blocks", [&](Bytes& b) { b.resize(afterHeader + 512 + 1024); }, {}, false, {"after513.txt", "hello.txt", "text.txt"}},
      {"junk after the end", [&](Bytes& b) { b.insert(b.end(), 700, 'j'); }, {}, false, {"after513.txt", "hello.txt", "text.txt"}},
      {"cut in a header", [&](Bytes& b) { b.resize(afterHeader + 100); }, {msg::ReadError}, true, {"hello.txt", "text.txt"}},
      // The last entry's 700 bytes are whole, its padding is not: GNU tar says "Unexpected EOF".
      {"cut in the padding", [&](Bytes& b) { b.resize(afterHeader + 512 + 800); }, {msg::ReadError}, true,
       {"after513.txt", "hello.txt", "text.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = g;
    c.damage(b);
    const fs::path bad = s.tmp.path() / "bad.tar", out = s.tmp.path() / ("out " + c.what);
    WriteBytes(bad, b);
    RunResult r = Extract(bad, out);
    EXPECT_EQ(r.codes, c.codes);
    EXPECT_EQ(r.raised, c.raised);
    fs::create_directories(out);
    EXPECT_EQ(Files(out), c.files);
    if (c.what == "cut in the data") {
      EXPECT_EQ(Ends(r, false), 1);
    }
  }
}

// GNU sparse files, in GNU and in pax form, are refused with 25200 and nothing is written; the
// entries after them still come out.
TEST(TarExtract, SparseFilesRefused) {
  TarSources s;
  ASSERT_EQ(Shell(s.src, "truncate -s 3M holes.bin && printf middle | dd of=holes.bin bs=1 seek=1500000 conv=notrunc"), 0);
  for (const std::string format : {"gnu", "pax"}) {
    SCOPED_TRACE(format);
    const fs::path tar = s.tmp.path() / (format + "-sparse.tar");
    ASSERT_EQ(Shell(s.src, "tar --format=" + format + " --sparse -cf " + Quote(tar.string()) + " holes.bin hello.txt"), 0);
    RunResult r = Extract(tar, s.tmp.path() / ("out_" + format));
    EXPECT_EQ(r.codes, std::vector<int>{msg::UnsupportedMethod});
    EXPECT_EQ(Files(s.tmp.path() / ("out_" + format)), std::vector<std::string>{"hello.txt"});
    EXPECT_EQ(Ends(r, false), 1);
  }
}

// Names that climb out of the target are kept below it; a link in the archive is never made,
// and a link already in the target is never written through.
TEST(TarExtract, HostileNamesAndLinks) {
  TarSources s;
  const fs::path outside = s.tmp.path() / "outside";
  fs::create_directories(outside);
  // "../up.txt", an absolute name, then a link "sub" to the outside folder and a file below it.
  ASSERT_EQ(Shell(s.src, "ln -s " + Quote(outside.string()) + " sub && tar -P -cf ../hostile.tar ../src/hello.txt " +
                             Quote((s.src / "empty.txt").string()) + " sub && mkdir -p x/sub && printf deep > x/sub/in.txt && "
                             "tar -C x -rf ../hostile.tar sub/in.txt"),
            0);
  const fs::path out = s.tmp.path() / "out";
  RunResult r = Extract(s.tmp.path() / "hostile.tar", out);
  EXPECT_EQ(r.codes, std::vector<int>{msg::SkippedFile});
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_TRUE(NoLinksBelow(out));
  const std::string abs = s.src.relative_path().string();
  std::vector<std::string> want = {abs + "/empty.txt", "src/hello.txt", "sub/in.txt"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Files(out), want);

  // A link already in the target: the output that would go through it is refused (25134).
  const fs::path out2 = s.tmp.path() / "out2";
  fs::create_directories(out2);
  fs::create_directory_symlink(outside, out2 / "sub");
  ASSERT_EQ(Shell(s.src / "x", "tar -cf ../../x.tar sub/in.txt"), 0);
  RunResult r2 = Extract(s.tmp.path() / "x.tar", out2);
  EXPECT_EQ(r2.codes, std::vector<int>{msg::OpenError});
  EXPECT_TRUE(fs::is_empty(outside));
}

// OnFileExists comes before OnBegin, whose record number counts the files extracted; a refusal
// keeps the existing file; the file mask picks entries by name; without stored folders every
// file lands in the target itself.
TEST(TarExtract, EventsSpecAndFolders) {
  TarSources s;
  const fs::path tar = s.Make("ustar");
  const fs::path out = s.tmp.path() / "out";
  WriteBytes(out / "hello.txt", {'o', 'l', 'd'});
  RunResult r = Extract(tar, out, "*.txt", [](TUnTAR&, Recorder& rec) {
    rec.acceptExisting = false;
    rec.refuse = [](const std::string& fn) { return fn.find("after513") != std::string::npos; };
  });
  // Small files are finished on helper threads: an entry's end may come after later entries'
  // beginnings, but the ends keep entry order and each comes after its own beginning.
  std::vector<std::string> asked, ended;
  std::map<std::string, size_t> begunAt;
  for (size_t i = 0; i < r.events.size(); ++i) {
    const auto& e = r.events[i];
    const std::string name = fs::path(e.name).filename().string();
    if (e.kind == "end") {
      ended.push_back(name + ":" + std::to_string(e.value));
      EXPECT_TRUE(begunAt.count(name) && begunAt[name] < i) << name;
    } else if (e.kind != "error") {
      asked.push_back(e.kind + ":" + name + ":" + std::to_string(e.value));
      if (e.kind == "begin") begunAt[name] = i;
    }
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"exists:hello.txt:0", "begin:empty.txt:1", "begin:after513.txt:2",
                                             "begin:text.txt:2", "begin:" + kLongName + ":3"}));
  EXPECT_EQ(ended, (std::vector<std::string>{"empty.txt:1", "text.txt:1", kLongName + ":1"}));
  EXPECT_EQ(ReadBytes(out / "hello.txt"), (Bytes{'o', 'l', 'd'}));
  EXPECT_FALSE(fs::exists(out / "after513.txt"));
  EXPECT_FALSE(fs::exists(out / "b513.bin"));

  const fs::path flat = s.tmp.path() / "flat";
  Extract(tar, flat, "*.*", [](TUnTAR& x, Recorder&) { x.UseStoredDirs = false; });
  EXPECT_TRUE(fs::exists(flat / "noise.bin"));
  EXPECT_TRUE(fs::exists(flat / kLongName));
  EXPECT_FALSE(fs::exists(flat / "dir"));
}

// arcprobe tests and extracts TAR archives.
TEST(TarExtract, Arcprobe) {
  TarSources s;
  EXPECT_EQ(Shell(s.src, "tar -cf ../plain.tar hello.txt text.txt dir"), 0);
  const std::string probe = PARCELON_ARCPROBE;
  EXPECT_EQ(Shell(s.tmp.path(), "sh -c " + Quote(probe + " test plain.tar > test.txt")), 0);
  const Bytes said = ReadBytes(s.tmp.path() / "test.txt");
  EXPECT_NE(std::string(said.begin(), said.end()).find("3 entries OK"), std::string::npos);
  EXPECT_EQ(Shell(s.tmp.path(), probe + " extract plain.tar out"), 0);
  EXPECT_TRUE(ReadBytes(s.tmp.path() / "out/dir/noise.bin") == ReadBytes(s.src / "dir/noise.bin"));
}

}  // namespace engine_tests::tar_extract
