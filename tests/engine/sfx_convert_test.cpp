#include <gtest/gtest.h>

#include <algorithm>

#include "engine/crc.h"
#include "engine/detect/detect.h"
#include "engine/sfx/unsfx.h"
#include "tests/builders/bh_builder.h"
#include "tests/builders/pak_builder.h"
#include "tests/builders/rar_builder.h"
#include "tests/engine/extract_run_support.h"
#include "tests/engine/pe_test_builder.h"

namespace engine_tests::sfx_convert {

using namespace engine;
using namespace extract_support;

namespace {

// A DOS program header whose image ends exactly at `size`, where the archive is put.
Bytes Stub(size_t size) {
  return testpe::DosStub(static_cast<uint16_t>(size / 512 + 1), static_cast<uint16_t>(size % 512), size);
}

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Records what the converter shows and answers as told.
struct Prompts : SfxPrompts {
  std::vector<std::string> shown;
  bool yes = false, replace = false;
  void Warning(const std::string& t) override { shown.push_back("warning: " + t); }
  void Information(const std::string& t) override { shown.push_back("info: " + t); }
  bool AskYesNo(const std::string& q) override {
    shown.push_back("ask: " + q);
    return yes;
  }
  bool ReplaceExisting(const std::string& p) override {
    shown.push_back("replace: " + p);
    return replace;
  }
};

// Files a test folder holds, other than the named ones (left-over temporary files).
std::vector<std::string> OtherFiles(const fs::path& dir, std::vector<std::string> expected) {
  std::vector<std::string> other;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) other.push_back(name);
  }
  return other;
}

struct SfxFolder {
  test_support::TempFolder tmp{"sfx_convert"};
  fs::path src = tmp.path() / "src";
  fs::path work = tmp.path() / "work";
  SfxFolder() {
    WriteBytes(src / "text.txt", TextData(60000, 1));
    WriteBytes(src / "notes.txt", TextData(7000, 3));
    WriteBytes(src / "noise.bin", NoiseData(30000, 2));
    WriteBytes(src / "docs" / "inner.txt", TextData(2000, 4));
    fs::create_directories(work);
  }
  // Runs an archiver in src; the archive is written to work/name.
  Bytes MakeArchive(const std::string& cmd, const std::string& name) {
    std::string line = cmd;
    line.replace(line.find("%A"), 2, (work / name).string());  // mkdtemp paths need no quoting
    EXPECT_EQ(Shell(src, line), 0) << line;
    return ReadBytes(work / name);
  }
};

// The files an archive holds, copied out of src for comparing extractions.
fs::path Expected(const SfxFolder& f, const std::string& name, const std::vector<std::string>& files) {
  fs::path dir = f.tmp.path() / ("want-" + name);
  for (const auto& file : files) WriteBytes(dir / file, ReadBytes(f.src / file));
  return dir;
}

}  // namespace

// Self-extractors made from what zip, arj and arc write: the converted archive is the archive
// as the archiver wrote it (ZIP offsets counted from its own first byte again), the peers test
// it clean and our extractor gives back the files.
TEST(SfxConvert, PeerArchivesComeOutWhole) {
  struct Case {
    std::string name;
    std::string make;  // %A: the archive
    std::vector<std::string> files;
    std::string adjust;  // run on the program after it is put together ("" for none)
    bool stubEndsAtArchive;
    TArcType plainType;
    std::vector<std::string> peerTests;  // %O: the converted archive
  };
  const std::vector<std::string> zipFiles = {"text.txt", "noise.bin", "docs/inner.txt"};
  const std::vector<std::string> zipTests = {"unzip -t %O", "zip -T %O", "7zz t %O"};
  const std::vector<Case> cases = {
      {"zip", "zip -q %A text.txt noise.bin docs/inner.txt", zipFiles, "", true, TArcType::ZIP, zipTests},
      {"zip-A", "zip -q %A text.txt noise.bin docs/inner.txt", zipFiles, "zip -A %P", true, TArcType::ZIP, zipTests},
      // Streamed to a pipe, zip writes data descriptors after each entry's data.
      {"zip-descriptors", "sh -c 'zip -q - text.txt noise.bin docs/inner.txt | cat > %A'", zipFiles, "", true,
       TArcType::ZIP, zipTests},
      {"zip64", "zip -q -fz %A text.txt noise.bin docs/inner.txt", zipFiles, "", true, TArcType::ZIP, zipTests},
      // The program's header does not lead to the archive: the end record finds it.
      {"zip-by-end-record", "zip -q %A text.txt noise.bin docs/inner.txt", zipFiles, "zip -A %P", false,
       TArcType::ZIP, zipTests},
      {"arj", "arj a -y %A text.txt noise.bin docs/inner.txt", zipFiles, "", true, TArcType::ARJ,
       {"arj t %O", "7zz t %O"}},
      {"arc", "arc a %A text.txt notes.txt", {"text.txt", "notes.txt"}, "", true, TArcType::ARC,
       {"arc t %O", "nomarch -t %O"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SfxFolder f;
    const Bytes archive = f.MakeArchive(c.make, c.name + ".arc");
    ASSERT_FALSE(archive.empty());
    const fs::path program = f.work / (c.name + "-setup.exe");
    WriteBytes(program, Join(c.stubEndsAtArchive ? Stub(1500) : testpe::DosStub(0, 0, 1500), archive));
    if (!c.adjust.empty()) {
      std::string line = c.adjust;
      line.replace(line.find("%P"), 2, Quote(program.string()));
      ASSERT_EQ(Shell(f.work, line), 0) << line;
    }
    const fs::path out = f.work / "out" / "plain.arc";
    fs::create_directories(out.parent_path());
    Prompts prompts;
    ASSERT_EQ(ConvertSelfExtractor(program.string(), out.string(), prompts), SfxStatus::Converted);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(ReadBytes(out) == archive) << "not the archive as written";
    EXPECT_EQ(DetectArchive(out.string()).type, c.plainType);
    for (std::string t : c.peerTests) {
      t.replace(t.find("%O"), 2, Quote(out.string()));
      EXPECT_EQ(Shell(f.work, t), 0) << t;
    }
    const fs::path got = f.tmp.path() / "got";
    ASSERT_EQ(Shell(f.work, std::string(PARCELON_ARCPROBE) + " extract " + Quote(out.string()) + " " +
                                Quote(got.string())),
              0);
    ExpectSameTree(Expected(f, c.name, c.files), got, c.name);
  }
}

// The archive comment goes with the program's banner; ARJ's main header loses its comment and
// gets a new CRC; nothing else changes.
TEST(SfxConvert, ArchiveCommentsAreDropped) {
  SfxFolder f;
  WriteBytes(f.src / "comment.txt", ToBytes("Self-extracting setup, press Enter\n"));
  const Bytes zip = f.MakeArchive("sh -c 'zip -q -z %A text.txt notes.txt < comment.txt'", "c.zip");
  const Bytes arj = f.MakeArchive("arj a -y -zcomment.txt %A text.txt notes.txt", "c.arj");
  for (const auto& [name, archive] : {std::pair{"zip", zip}, std::pair{"arj", arj}}) {
    SCOPED_TRACE(name);
    ASSERT_NE(std::string(archive.begin(), archive.end()).find("Self-extracting"), std::string::npos);
    const fs::path program = f.work / (std::string(name) + ".exe"), out = f.work / (std::string(name) + ".out");
    WriteBytes(program, Join(Stub(700), archive));
    Prompts prompts;
    ASSERT_EQ(ConvertSelfExtractor(program.string(), out.string(), prompts), SfxStatus::Converted);
    const Bytes got = ReadBytes(out);
    const std::string text(got.begin(), got.end());
    EXPECT_EQ(text.find("Self-extracting"), std::string::npos) << "comment kept";
    const bool isZip = std::string(name) == "zip";
    EXPECT_EQ(Shell(f.work, (isZip ? "unzip -t " : "arj t ") + Quote(out.string())), 0);
    EXPECT_EQ(Shell(f.work, "7zz t " + Quote(out.string())), 0);
    if (isZip) {
      // Everything up to the end record's comment length is as zip wrote it.
      const size_t end = got.size() - 22;
      EXPECT_EQ(Get16(got.data() + end + 20), 0);
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(end + 20), archive.begin()));
    } else {
      // Main header: flags 0x10, no comment; then the entries exactly as arj wrote them.
      EXPECT_EQ(got[8], 0x10);
      const size_t size = Get16(got.data() + 2), fixed = got[4];
      const std::string name0(reinterpret_cast<const char*>(got.data() + 4 + fixed));
      EXPECT_EQ(name0, "c.arj");
      EXPECT_EQ(got[4 + fixed + name0.size() + 1], 0) << "comment not empty";
      EXPECT_EQ(size, fixed + name0.size() + 2);
      const size_t oldHeader = 4 + Get16(archive.data() + 2) + 6, newHeader = 4 + size + 6;
      EXPECT_TRUE(Bytes(got.begin() + static_cast<long>(newHeader), got.end()) ==
                  Bytes(archive.begin() + static_cast<long>(oldHeader), archive.end()));
    }
  }
}

// BH, PAK and RAR programs and ARC's program with its archive at a fixed place: copied from
// the archive's first header to the end, and detected as the plain type afterwards.
TEST(SfxConvert, OtherTypesCopiedFromTheirFirstHeader) {
  const Bytes bh = ToBytes(testbuild::BuildBh({{"A.TXT", "alpha"}, {"B.TXT", "bravo bravo"}}));
  const Bytes pak = ToBytes(testbuild::BuildPak({{"A.TXT", "crushed", 10}}));
  const Bytes rar = ToBytes(testbuild::BuildRar4({{{"a.txt", "stored text"}}}));
  const Bytes arc = ToBytes(testbuild::BuildPak({{"A.TXT", "crunched", 8}}));
  // That program is recognised by the bytes B7 92 where its image ends.
  Bytes fixedPlace = Stub(7716);
  testpe::Put16(fixedPlace, 2, 100);
  testpe::Put16(fixedPlace, 4, 1);
  fixedPlace[100] = 0xB7;
  fixedPlace[101] = 0x92;
  struct Case {
    const char* name;
    Bytes program;
    Bytes archive;
    TArcType plainType;
  } cases[] = {
      {"bh", Join(Stub(900), bh), bh, TArcType::BH},
      {"pak", Join(Stub(900), pak), pak, TArcType::PAK},
      {"rar", Join(Stub(900), rar), rar, TArcType::RAR},
      {"arc at 7716", Join(fixedPlace, arc), arc, TArcType::ARC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder tmp("sfx_other");
    WriteBytes(tmp.path() / "p.exe", c.program);
    Prompts prompts;
    ASSERT_EQ(ConvertSelfExtractor(tmp / "p.exe", tmp / "p.out", prompts), SfxStatus::Converted);
    EXPECT_TRUE(ReadBytes(tmp.path() / "p.out") == c.archive);
    EXPECT_EQ(DetectArchive(tmp / "p.out").type, c.plainType);
  }
}

// A program whose string resource 2 names the archive's offset: copied from there unchanged,
// archive comment included.
TEST(SfxConvert, StringResourceNamesTheStart) {
  SfxFolder f;
  WriteBytes(f.src / "comment.txt", ToBytes("kept\n"));
  const Bytes zip = f.MakeArchive("sh -c 'zip -q -z %A text.txt < comment.txt'", "r.zip");
  // Resource 1 names the program's own start, which holds no archive.
  Bytes program = testpe::BuildPe({{1, "0"}, {2, "4096"}});
  ASSERT_LE(program.size(), 4096u);
  program.resize(4096, 0);
  program = Join(program, zip);
  WriteBytes(f.work / "r.exe", program);
  Prompts prompts;
  ASSERT_EQ(ConvertSelfExtractor((f.work / "r.exe").string(), (f.work / "r.out").string(), prompts),
            SfxStatus::Converted);
  EXPECT_TRUE(ReadBytes(f.work / "r.out") == zip);
}

// A damaged archive converts into nothing: no output, no temporary file, an existing output
// untouched.
TEST(SfxConvert, DamagedArchivesLeaveNothingBehind) {
  SfxFolder f;
  const Bytes zip = f.MakeArchive("zip -q %A text.txt notes.txt", "d.zip");
  const Bytes arj = f.MakeArchive("arj a -y %A text.txt notes.txt", "d.arj");
  const size_t stub = 600;
  auto centralAt = [&](const Bytes& z) { return Get32(z.data() + z.size() - 22 + 16); };
  struct Case {
    const char* name;
    Bytes program;
  };
  std::vector<Case> cases;
  {
    Bytes p = Join(Stub(stub), zip);  // first entry's local header offset past the directory
    Put32(p.data() + stub + centralAt(zip) + 42, 0x00FFFFF0);
    cases.push_back({"zip local offset out of range", p});
  }
  {
    Bytes p = Join(Stub(stub), zip);  // the first entry's data would run into the directory
    Put32(p.data() + stub + centralAt(zip) + 20, static_cast<uint32_t>(zip.size()));
    cases.push_back({"zip packed size past the directory", p});
  }
  {
    Bytes p = Join(Stub(stub), zip);
    p.resize(p.size() - 30);  // end record cut away
    cases.push_back({"zip end record missing", p});
  }
  {
    Bytes p = Join(Stub(stub), arj);
    const size_t second = stub + 4 + Get16(arj.data() + 2) + 6;
    p[second + 12] ^= 0x55;  // inside the first entry's header: its CRC fails
    cases.push_back({"arj header crc", p});
  }
  {
    Bytes p = Join(Stub(stub), arj);
    p.resize(p.size() - 500);  // cut inside the last entry's data
    cases.push_back({"arj truncated", p});
  }
  {
    Bytes p = Join(Stub(stub), ToBytes(testbuild::BuildBh({{"A.TXT", "alpha"}})));
    p[stub + 4] ^= 0x01;  // the header size no longer agrees with the name
    cases.push_back({"bh header size", p});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder tmp("sfx_damaged");
    WriteBytes(tmp.path() / "p.exe", c.program);
    Prompts prompts;
    EXPECT_EQ(ConvertSelfExtractor(tmp / "p.exe", tmp / "p.out", prompts), SfxStatus::BadArchive);
    EXPECT_FALSE(fs::exists(tmp.path() / "p.out"));
    EXPECT_TRUE(OtherFiles(tmp.path(), {"p.exe"}).empty());
    // An existing output that the owner lets go is still kept when the conversion fails.
    WriteBytes(tmp.path() / "p.out", ToBytes("old"));
    prompts.replace = true;
    EXPECT_EQ(ConvertSelfExtractor(tmp / "p.exe", tmp / "p.out", prompts), SfxStatus::BadArchive);
    EXPECT_TRUE(ReadBytes(tmp.path() / "p.out") == ToBytes("old"));
    EXPECT_TRUE(OtherFiles(tmp.path(), {"p.exe", "p.out"}).empty());
  }
}

// An existing output is replaced only when its owner says so; without an answer it stays.
TEST(SfxConvert, ExistingOutputNeedsTheOwnersAnswer) {
  SfxFolder f;
  const Bytes zip = f.MakeArchive("zip -q %A notes.txt", "e.zip");
  WriteBytes(f.work / "e.exe", Join(Stub(800), zip));
  struct Case {
    const char* name;
    std::optional<bool> answer;  // no value: no OnFileExists handler
    SfxStatus status;
  } cases[] = {
      {"no handler", std::nullopt, SfxStatus::Declined},
      {"refused", false, SfxStatus::Declined},
      {"accepted", true, SfxStatus::Converted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(f.work / "e.ZIP", ToBytes("keep me"));
    TUnSFX sfx;
    std::vector<std::string> asked;
    if (c.answer)
      sfx.OnFileExists = [&](TAwkMain*, const std::string& fn, bool& accept) {
        asked.push_back(fn);
        accept = *c.answer;
      };
    sfx.SetArchiveFile((f.work / "e.exe").string());
    ASSERT_EQ(sfx.GetOutFilename(), (f.work / "e.ZIP").string());
    EXPECT_EQ(sfx.ConvertToArchive(), c.status);
    EXPECT_TRUE(ReadBytes(f.work / "e.ZIP") == (c.status == SfxStatus::Converted ? zip : ToBytes("keep me")));
    EXPECT_EQ(asked.size(), c.answer ? 1u : 0u);
    EXPECT_TRUE(OtherFiles(f.work, {"e.exe", "e.zip", "e.ZIP"}).empty());
  }
}

// The program is never its own output, whatever name leads to it; it stays as it was.
TEST(SfxConvert, ProgramIsNeverItsOwnOutput) {
  SfxFolder f;
  const Bytes program = Join(Stub(800), f.MakeArchive("zip -q %A notes.txt", "s.zip"));
  WriteBytes(f.work / "s.exe", program);
  fs::create_symlink(f.work / "s.exe", f.work / "link.zip");
  fs::create_hard_link(f.work / "s.exe", f.work / "hard.zip");
  for (const fs::path& out : {f.work / "." / "s.exe", f.work / "link.zip", f.work / "hard.zip"}) {
    SCOPED_TRACE(out.string());
    TUnSFX sfx;
    sfx.OnFileExists = [](TAwkMain*, const std::string&, bool& accept) { accept = true; };
    sfx.SetArchiveFile((f.work / "s.exe").string());
    sfx.SetOutFilename(out.string());
    EXPECT_EQ(sfx.ConvertToArchive(), SfxStatus::SameFile);
    EXPECT_TRUE(ReadBytes(f.work / "s.exe") == program);
  }
}

// Choosing the program: the default output name, and what is refused with which message.
TEST(UnSfxNames, ArchiveFileSetsTheDefaultOutput) {
  SfxFolder f;
  const Bytes zip = f.MakeArchive("zip -q %A notes.txt", "n.zip");
  const Bytes arj = f.MakeArchive("arj a -y %A notes.txt", "n.arj");
  const Bytes lzh = f.MakeArchive("jlha a1q %A notes.txt", "n.lzh");
  const fs::path dotted = f.work / "MY.DIR";
  WriteBytes(dotted / "SETUP.EXE", Join(Stub(600), zip));
  WriteBytes(dotted / "SETUP.V2.EXE", Join(Stub(600), zip));
  WriteBytes(f.work / "tools.exe", Join(Stub(600), arj));
  WriteBytes(f.work / "plain.zip", zip);
  // An LHA self-extractor is read where it is; the converter does not take it.
  WriteBytes(f.work / "lhasfx.exe", Join(Stub(600), lzh));
  WriteBytes(f.work / "nothing.exe", Stub(600));
  WriteBytes(f.work / "empty.exe", {});
  struct Case {
    std::string file;
    std::string out;    // expected OutFilename ("" when refused)
    std::string shown;  // the one message ("" for none)
  } cases[] = {
      {(dotted / "SETUP.EXE").string(), (dotted / "SETUP.ZIP").string(), ""},
      {(dotted / "SETUP.V2.EXE").string(), (dotted / "SETUP.ZIP").string(), ""},
      {(f.work / "tools.exe").string(), (f.work / "tools.ARJ").string(), ""},
      {(f.work / "plain.zip").string(), "", "warning: Unsupported or invalid archive type."},
      {(f.work / "lhasfx.exe").string(), "", "warning: Unsupported or invalid archive type."},
      {(f.work / "nothing.exe").string(), "", "warning: Invalid Archive."},
      {(f.work / "empty.exe").string(), "", "warning: Invalid Archive."},
      {(f.work / "missing.exe").string(), "", "warning: " + (f.work / "missing.exe").string() + "\nFile not found."},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Prompts prompts;
    TUnSFX sfx(&prompts);
    sfx.SetArchiveFile(c.file);
    EXPECT_EQ(sfx.GetOutFilename(), c.out);
    EXPECT_EQ(sfx.GetArchiveFile(), c.out.empty() ? "" : c.file);
    EXPECT_EQ(sfx.ArcType == TArcType::NA, c.out.empty());
    EXPECT_EQ(prompts.shown, c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown});
  }
}

// Choosing the output: bare names go beside the program, missing folders are made on Yes.
TEST(UnSfxNames, OutFilenameRules) {
  SfxFolder f;
  WriteBytes(f.work / "app.exe", Join(Stub(600), f.MakeArchive("zip -q %A notes.txt", "o.zip")));
  fs::create_directories(f.work / "existing");
  const std::string program = (f.work / "app.exe").string(), work = f.work.string() + "/";
  const std::string cwd = fs::current_path().string() + "/";
  struct Case {
    std::string value;
    bool yes;
    std::string out;
    std::vector<std::string> shown;
  } cases[] = {
      {"other.zip", false, work + "other.zip", {}},
      {work + "existing/x.zip", false, work + "existing/x.zip", {}},
      {work + "existing", false, work + "app.ZIP", {"info: " + work + "existing is an existing directory."}},
      {work + "existing/", false, work + "app.ZIP", {}},
      {work + "new/deeper/x.zip", true, work + "new/deeper/x.zip", {"ask: Directory NOT found, create?"}},
      {work + "absent/x.zip", false, cwd + "x.zip", {"ask: Directory NOT found, create?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Prompts prompts;
    prompts.yes = c.yes;
    TUnSFX sfx(&prompts);
    sfx.SetArchiveFile(program);
    sfx.SetOutFilename(c.value);
    EXPECT_EQ(sfx.GetOutFilename(), c.out);
    EXPECT_EQ(prompts.shown, c.shown);
  }
  EXPECT_TRUE(fs::is_directory(f.work / "new" / "deeper"));
  EXPECT_FALSE(fs::exists(f.work / "absent"));
  Prompts prompts;
  TUnSFX none(&prompts);
  none.SetOutFilename("x.zip");
  EXPECT_EQ(none.GetOutFilename(), "");
  EXPECT_EQ(prompts.shown, std::vector<std::string>{"info: ArchiveFile must be defined."});
  EXPECT_EQ(none.ConvertToArchive(), SfxStatus::NotConvertible);
}

// arcprobe unsfx prints the name written and fails for a file that is no self-extractor.
TEST(UnSfxProbe, ConvertsAndReports) {
  SfxFolder f;
  WriteBytes(f.work / "p.exe", Join(Stub(600), f.MakeArchive("zip -q %A notes.txt", "p.zip")));
  const std::string probe = PARCELON_ARCPROBE;
  EXPECT_EQ(Shell(f.work, probe + " unsfx p.exe"), 0);
  EXPECT_TRUE(ReadBytes(f.work / "p.ZIP") == ReadBytes(f.work / "p.zip"));
  EXPECT_EQ(Shell(f.work, probe + " unsfx p.exe"), 1) << "an existing output is kept unasked";
  EXPECT_EQ(Shell(f.work, probe + " unsfx p.zip out.zip"), 1);
  EXPECT_FALSE(fs::exists(f.work / "out.zip"));
  EXPECT_EQ(Shell(f.work, probe + " unsfx"), 2);
}

namespace {

// Test-only: a one-entry stored ZIP archive meant to sit at file offset `at`, whose central
// header keeps the local header offset in its ZIP64 extra field (the 32-bit field saturated),
// with ZIP64 end records; every offset is a file position.
Bytes Zip64OffsetInExtra(size_t at, const std::string& name, const std::string& text) {
  Bytes z;
  auto put = [&z](size_t n, uint64_t v) {
    for (size_t i = 0; i < n; ++i) z.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const uint32_t crc = Crc32Of(text.data(), text.size());
  put(4, 0x04034B50), put(2, 45), put(2, 0), put(2, 0), put(4, 0), put(4, crc);
  put(4, text.size()), put(4, text.size()), put(2, name.size()), put(2, 0);
  z.insert(z.end(), name.begin(), name.end());
  z.insert(z.end(), text.begin(), text.end());
  const size_t central = z.size();
  put(4, 0x02014B50), put(2, 0x031E), put(2, 45), put(2, 0), put(2, 0), put(4, 0), put(4, crc);
  put(4, text.size()), put(4, text.size()), put(2, name.size()), put(2, 12), put(2, 0), put(2, 0), put(2, 0);
  put(4, 0x81A4u << 16), put(4, 0xFFFFFFFF);
  z.insert(z.end(), name.begin(), name.end());
  put(2, 1), put(2, 8), put(8, at);
  const size_t centralSize = z.size() - central, zip64End = z.size();
  put(4, 0x06064B50), put(8, 44), put(2, 45), put(2, 45), put(4, 0), put(4, 0);
  put(8, 1), put(8, 1), put(8, centralSize), put(8, at + central);
  put(4, 0x07064B50), put(4, 0), put(8, at + zip64End), put(4, 1);
  put(4, 0x06054B50), put(2, 0), put(2, 0), put(2, 1), put(2, 1), put(4, centralSize), put(4, 0xFFFFFFFF);
  put(2, 0);
  return z;
}

}  // namespace

// A local header offset kept in the ZIP64 extra field is moved there; the saturated fields
// stay saturated and the ZIP64 records point at the new places.
TEST(SfxConvert, Zip64OffsetsInExtraFieldsAreMoved) {
  test_support::TempFolder tmp("sfx_zip64");
  const size_t stub = 2000;
  const std::string text = "zip64 offsets live in the extra field\n";
  WriteBytes(tmp.path() / "p.exe", Join(Stub(stub), Zip64OffsetInExtra(stub, "x.txt", text)));
  ASSERT_EQ(Shell(tmp.path(), "unzip -t p.exe"), 0) << "the test archive itself";
  Prompts prompts;
  ASSERT_EQ(ConvertSelfExtractor(tmp / "p.exe", tmp / "p.zip", prompts), SfxStatus::Converted);
  const Bytes want = Zip64OffsetInExtra(0, "x.txt", text);
  EXPECT_TRUE(ReadBytes(tmp.path() / "p.zip") == want);
  for (const char* t : {"unzip -t p.zip", "zip -T p.zip", "7zz t p.zip"}) EXPECT_EQ(Shell(tmp.path(), t), 0) << t;
}

}  // namespace engine_tests::sfx_convert
