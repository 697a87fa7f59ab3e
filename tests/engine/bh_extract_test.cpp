// The BH extractor. No tool here writes BH: the Fuse data is the -lh5- stream jlha makes (its
// own level-0 archive passes `lhasa t`), wrapped in headers made by the test builder; encrypted
// entries come from the test cipher, which is checked against zip's encryption first.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/core/dos_time.h"
#include "engine/crc.h"
#include "engine/formats/bh/unbh.h"
#include "engine/messages.h"
#include "tests/builders/bh_builder.h"
#include "tests/builders/traditional_cipher.h"
#include "tests/builders/lha_stream.h"
#include "tests/engine/extract_run_support.h"
#include "tests/engine/pe_test_builder.h"

namespace engine_tests::bh_extract {

using namespace engine;
using namespace extract_support;

namespace {

constexpr uint32_t kDosDateTime = 0x58C16000;  // 1 June 2024, 12:00:00

std::string Str(const Bytes& b) { return {b.begin(), b.end()}; }

uint32_t CrcRegister(const Bytes& b) {
  uint32_t crc = 0xFFFFFFFF;
  Crc32Buffer(b.data(), static_cast<ptrdiff_t>(b.size()), crc);
  return crc;
}

// A folder with a text file and the -lh5- stream jlha makes of it.
struct FuseSource {
  test_support::TempFolder tmp{"bh_extract"};
  Bytes text = TextData(70000, 11);
  testenc::LhaStream lh5;

  FuseSource() {
    WriteBytes(tmp.path() / "jl" / "f.txt", text);
    EXPECT_EQ(Shell(tmp.path() / "jl", "jlha a0o5q f.lzh f.txt"), 0) << "jlha";
    EXPECT_EQ(Shell(tmp.path() / "jl", "lhasa t f.lzh"), 0) << "lhasa t";
    lh5 = testenc::FirstLhaStream(ReadBytes(tmp.path() / "jl" / "f.lzh"));
    EXPECT_EQ(lh5.method, "-lh5-");
  }

  testbuild::BhEntry Fuse(const std::string& name, const std::string& password = "") const {
    testbuild::BhEntry e = Stored(name, "", password);
    e.data = Str(lh5.packed);
    e.method = 1;
    e.originalSize = static_cast<uint32_t>(text.size());
    e.crc = CrcRegister(text);
    return e;
  }

  static testbuild::BhEntry Stored(const std::string& name, const std::string& data, const std::string& password = "") {
    testbuild::BhEntry e;
    e.name = name;
    e.data = data;
    e.dosDateTime = kDosDateTime;
    e.password = password;
    return e;
  }

  fs::path Write(const std::string& file, const std::vector<testbuild::BhEntry>& entries) const {
    const std::string bytes = testbuild::BuildBh(entries);
    fs::path p = tmp.path() / file;
    WriteBytes(p, Bytes(bytes.begin(), bytes.end()));
    return p;
  }
};

RunResult Extract(const fs::path& archive, const fs::path& out, std::function<void(TUnBH&, Recorder&)> setup = {}) {
  return ExtractWith<TUnBH>(archive, out, "*.*", setup);
}

// Candidates whose check byte the test archive's encryption headers refuse.
std::vector<std::string> RefusedPasswords(const fs::path& archive, size_t count) {
  const Bytes a = ReadBytes(archive);
  std::vector<std::string> out;
  for (int i = 0; out.size() < count; ++i) {
    const std::string candidate = "wrong" + std::to_string(i);
    bool refused = true;
    for (size_t at = 0; at + 37 <= a.size() && Get32(a.data() + at) == 0x07054842;
         at += 37 + Get16(a.data() + at + 33) + Get32(a.data() + at + 15)) {
      if (!(a[at + 9] & 1)) continue;
      testbuild::TraditionalCipher c(candidate);
      const uint8_t* h = a.data() + at + 37 + Get16(a.data() + at + 33);
      uint8_t last = 0;
      for (int k = 0; k < 12; ++k) last = c.Decrypt(h[k]);
      const uint32_t check = a[at + 9] & 8 ? Get32(a.data() + at + 11) << 16 : Get32(a.data() + at + 23);
      if (last == static_cast<uint8_t>(check >> 24)) refused = false;
    }
    if (refused) out.push_back(candidate);
  }
  return out;
}

}  // namespace

// The test cipher decrypts what `zip -P` writes: the header's check byte and the data.
TEST(BhExtract, TestCipherAgreesWithZip) {
  test_support::TempFolder tmp{"bh_cipher"};
  const Bytes text = TextData(5000, 3);
  WriteBytes(tmp.path() / "t.txt", text);
  ASSERT_EQ(Shell(tmp.path(), "zip -q -0 -P s3cret z.zip t.txt"), 0) << "zip";
  const Bytes z = ReadBytes(tmp.path() / "z.zip");
  ASSERT_EQ(Get32(z.data()), 0x04034B50u);
  const uint16_t flags = Get16(z.data() + 6);
  const size_t data = 30 + Get16(z.data() + 26) + Get16(z.data() + 28);
  testbuild::TraditionalCipher c("s3cret");
  uint8_t check = 0;
  for (size_t i = 0; i < 12; ++i) check = c.Decrypt(z[data + i]);
  const uint32_t crc = Crc32Of(text.data(), text.size());
  EXPECT_EQ(check, flags & 8 ? Get16(z.data() + 10) >> 8 : crc >> 24);
  Bytes plain;
  for (size_t i = 0; i < text.size(); ++i) plain.push_back(c.Decrypt(z[data + 12 + i]));
  EXPECT_TRUE(plain == text);
}

// Stored and Fuse entries, plain and encrypted, with stored folders, come out byte-identical
// and dated; the right password is found behind more than 256 wrong ones, and the next
// encrypted entry opens with the password already found.
TEST(BhExtract, AllKindsByteIdenticalAndDated) {
  FuseSource s;
  const std::string stored = Str(TextData(3000, 5));
  std::vector<testbuild::BhEntry> entries = {
      s.Fuse("FUSE.TXT"),
      s.Stored("DOCS\\STORED.TXT", stored),
      s.Fuse("DOCS\\SECRET.TXT", "pw"),
      s.Stored("LOCKED.TXT", stored, "pw"),
      s.Stored("EMPTY.TXT", "", "pw"),
  };
  entries.back().extraFlags = 0x08;  // checked against the time instead of the CRC
  const fs::path a = s.Write("all.bh", entries);
  std::vector<std::string> list = RefusedPasswords(a, 300);
  list.push_back("pw");
  int prompts = 0;
  const fs::path out = s.tmp.path() / "out";
  RunResult r = Extract(a, out, [&](TUnBH& x, Recorder&) {
    x.Passwords = list;
    x.OnGetPassword = [&](TAwkMain*, const std::string&, std::string&, bool& again) {
      ++prompts;
      again = false;
    };
  });
  EXPECT_TRUE(r.codes.empty()) << CodeList(r);
  EXPECT_EQ(prompts, 0);
  EXPECT_TRUE(ReadBytes(out / "FUSE.TXT") == s.text);
  EXPECT_TRUE(ReadBytes(out / "DOCS" / "SECRET.TXT") == s.text);
  EXPECT_EQ(Str(ReadBytes(out / "DOCS" / "STORED.TXT")), stored);
  EXPECT_EQ(Str(ReadBytes(out / "LOCKED.TXT")), stored);
  EXPECT_TRUE(fs::exists(out / "EMPTY.TXT"));
  EXPECT_EQ(fs::file_size(out / "EMPTY.TXT"), 0u);
  struct stat st {};
  ASSERT_EQ(stat((out / "FUSE.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, DosDateTimeToUnix(kDosDateTime));
  EXPECT_EQ(r.Count("end", 1), 5);
}

// What must not pass: a CRC field holding the inverted CRC (the register is compared as it
// stands), and Fuse data whose key stream went on from the encryption header instead of
// starting again from the password.
TEST(BhExtract, WrongRegisterOrKeyStreamFails) {
  FuseSource s;
  testbuild::BhEntry inverted = s.Fuse("INVERTED.TXT");
  inverted.crc = ~*inverted.crc;
  testbuild::BhEntry continued = s.Fuse("CONTINUED.TXT", "pw");
  continued.continueKeyStream = true;
  for (const auto& e : {inverted, continued}) {
    SCOPED_TRACE(e.name);
    const fs::path a = s.Write("bad.bh", {e, s.Stored("NEXT.TXT", "next")});
    const fs::path out = s.tmp.path() / ("out_" + e.name);
    RunResult r = Extract(a, out, [](TUnBH& x, Recorder&) { x.Passwords = {"pw"}; });
    EXPECT_FALSE(fs::exists(out / e.name));
    EXPECT_EQ(r.Count("end", 0), 1);
    EXPECT_FALSE(r.codes.empty());
    EXPECT_EQ(Str(ReadBytes(out / "NEXT.TXT")), "next");  // the walk goes on
  }
}

// OnFileExists comes before OnBegin, which gets the count of entries extracted so far + 1; a
// refusal passes the entry over with 26900 and the walk goes on.
TEST(BhExtract, EventOrderAndRefusals) {
  FuseSource s;
  const fs::path a = s.Write("ev.bh", {s.Stored("A.TXT", "a"), s.Stored("B.TXT", "b"), s.Stored("C.TXT", "c")});
  const fs::path out = s.tmp.path() / "out";
  WriteBytes(out / "A.TXT", Bytes{'o', 'l', 'd'});
  RunResult r = Extract(a, out, [](TUnBH&, Recorder& rec) {
    rec.refuse = [](const std::string& fn) { return fn.find("B.TXT") != std::string::npos; };
  });
  std::vector<std::string> seen;
  for (const auto& e : r.events) seen.push_back(e.kind + ":" + fs::path(e.name).filename().string() + ":" + std::to_string(e.value));
  const std::vector<std::string> want = {"exists:A.TXT:0", "begin:A.TXT:1", "end:A.TXT:1",
                                         "begin:B.TXT:2",  "error:B.TXT:26900", "begin:C.TXT:2",
                                         "end:C.TXT:1"};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(Str(ReadBytes(out / "A.TXT")), "a");
  EXPECT_FALSE(fs::exists(out / "B.TXT"));
}

// Methods without a decoder (2, whose coding is unknown, and 3 or above) are refused with 25200
// before anything is written: an existing file keeps its bytes and no empty file appears.
TEST(BhExtract, UnknownMethodsRefusedBeforeAnyOutput) {
  FuseSource s;
  for (uint8_t method : {2, 3, 255}) {
    SCOPED_TRACE(static_cast<int>(method));
    testbuild::BhEntry odd = s.Stored("ODD.TXT", "");
    odd.method = method;
    testbuild::BhEntry fresh = s.Stored("FRESH.TXT", "");
    fresh.method = method;
    fresh.crc = 0xFFFFFFFF;  // what an empty output would match
    const fs::path a = s.Write("m.bh", {odd, fresh, s.Stored("NEXT.TXT", "next")});
    const fs::path out = s.tmp.path() / ("out" + std::to_string(method));
    WriteBytes(out / "ODD.TXT", Bytes{'k', 'e', 'e', 'p'});
    RunResult r = Extract(a, out);
    EXPECT_EQ(Str(ReadBytes(out / "ODD.TXT")), "keep");
    EXPECT_FALSE(fs::exists(out / "FRESH.TXT"));
    EXPECT_EQ(r.Count("error", msg::UnsupportedMethod), 2);
    EXPECT_EQ(r.Count("error", msg::SkippedFile), 2);
    EXPECT_EQ(r.Count("end", 0), 2);
    EXPECT_EQ(Str(ReadBytes(out / "NEXT.TXT")), "next");
  }
}

// A packed size that, read as signed, points back at the same header or an earlier one must
// not make the walk go round: the run ends and no entry comes out twice.
TEST(BhExtract, PackedSizeNeverStepsBack) {
  FuseSource s;
  const std::string first = testbuild::BuildBh({s.Stored("FIRST.TXT", "1")});
  const uint32_t firstSize = static_cast<uint32_t>(first.size() - 4);
  struct Case {
    const char* what;
    uint32_t packed;  // of the second entry, named "BACK.TXT" (37 + 8 header bytes)
  } cases[] = {{"same header", 0u - (37 + 8)}, {"first header", 0u - (37 + 8) - firstSize}, {"one back", 0u - 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = testbuild::BuildBh({s.Stored("FIRST.TXT", "1"), s.Stored("BACK.TXT", "2")});
    Bytes b(bytes.begin(), bytes.end());
    Put32(b.data() + firstSize + 15, c.packed);
    const fs::path a = s.tmp.path() / "back.bh";
    WriteBytes(a, b);
    RunResult r = Extract(a, s.tmp.path() / "out");
    EXPECT_EQ(r.Count("begin", 1), 1);
    EXPECT_EQ(r.Count("begin", 2), 1);
    EXPECT_LE(r.events.size(), 8u) << CodeList(r);
  }
}

// Passwords: a refused prompt ends the whole walk with OnEnd(false) for that entry; with no
// handler the warning 25172 comes instead; a prompted password that works is kept on top of
// the list and opens the next entry without another prompt.
TEST(BhExtract, PasswordPrompts) {
  FuseSource s;
  const fs::path a =
      s.Write("p.bh", {s.Fuse("ONE.TXT", "pw"), s.Fuse("TWO.TXT", "pw"), s.Stored("PLAIN.TXT", "plain")});
  {
    const fs::path out = s.tmp.path() / "refused";
    RunResult r = Extract(a, out, [](TUnBH& x, Recorder&) {
      x.OnGetPassword = [](TAwkMain*, const std::string&, std::string&, bool& again) { again = false; };
    });
    EXPECT_EQ(r.Count("error", msg::PasswordFailed), 1);
    EXPECT_EQ(r.Count("end", 0), 1);
    EXPECT_FALSE(fs::exists(out / "PLAIN.TXT"));  // the walk ended
  }
  {
    RunResult r = Extract(a, s.tmp.path() / "nohandler");
    EXPECT_EQ(r.Count("error", msg::NoOnPassword), 1);
    EXPECT_FALSE(fs::exists(s.tmp.path() / "nohandler" / "PLAIN.TXT"));
  }
  {
    const fs::path out = s.tmp.path() / "typed";
    int prompts = 0;
    RunResult r = Extract(a, out, [&](TUnBH& x, Recorder&) {
      x.OnGetPassword = [&](TAwkMain*, const std::string&, std::string& pw, bool& again) {
        pw = ++prompts == 1 ? RefusedPasswords(a, 1)[0] : "pw";
        again = true;
      };
    });
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(r.Count("error", msg::InvalidPassword), 1);
    EXPECT_EQ(r.Count("end", 1), 3) << CodeList(r);
    EXPECT_TRUE(ReadBytes(out / "TWO.TXT") == s.text);
  }
}

// An output that cannot be created gives 25134 and 26900, and the next entry still comes out;
// damaged Fuse data ends its entry only.
TEST(BhExtract, EntryFailuresDoNotEndTheWalk) {
  FuseSource s;
  testbuild::BhEntry damaged = s.Fuse("DAMAGED.TXT");
  damaged.data.resize(damaged.data.size() / 2);
  const fs::path a = s.Write("f.bh", {s.Stored("BLOCK\\A.TXT", "a"), damaged, s.Stored("NEXT.TXT", "next")});
  const fs::path out = s.tmp.path() / "out";
  WriteBytes(out / "BLOCK", Bytes{'f'});  // a file where the folder should be
  RunResult r = Extract(a, out);
  EXPECT_EQ(r.Count("error", msg::OpenError), 1) << CodeList(r);
  EXPECT_EQ(r.Count("error", msg::SkippedFile), 2);
  EXPECT_FALSE(fs::exists(out / "DAMAGED.TXT"));
  EXPECT_EQ(Str(ReadBytes(out / "NEXT.TXT")), "next");
}

// Headers whose size field is 0 or disagrees with the name are passed over 37 bytes at a time;
// a self-extracting archive is read from its archive start; arcprobe tests BH archives.
TEST(BhExtract, ZeroSizeHeadersSelfExtractorAndArcprobe) {
  FuseSource s;
  std::string one = testbuild::BuildBh({s.Fuse("FUSE.TXT")});
  std::string two = testbuild::BuildBh({s.Stored("LAST.TXT", "last")});
  std::string blank = two.substr(0, 37);
  blank[4] = blank[5] = 0;
  std::string joined = one.substr(0, one.size() - 4) + blank + two;
  // The trailer counts every byte from the first entry.
  const uint32_t total = static_cast<uint32_t>(joined.size());
  for (int i = 0; i < 4; ++i) joined[joined.size() - 4 + i] = static_cast<char>(total >> (8 * i));
  Bytes sfx = testpe::DosStub(3, 100, 2 * 512 + 100);
  sfx.insert(sfx.end(), joined.begin(), joined.end());
  const fs::path plain = s.tmp.path() / "j.bh", exe = s.tmp.path() / "j.exe";
  WriteBytes(plain, Bytes(joined.begin(), joined.end()));
  WriteBytes(exe, sfx);
  for (const fs::path& a : {plain, exe}) {
    SCOPED_TRACE(a.filename().string());
    const fs::path out = s.tmp.path() / ("out_" + a.filename().string());
    RunResult r = Extract(a, out);
    EXPECT_TRUE(r.codes.empty()) << CodeList(r);
    EXPECT_TRUE(ReadBytes(out / "FUSE.TXT") == s.text);
    EXPECT_EQ(Str(ReadBytes(out / "LAST.TXT")), "last");
    EXPECT_EQ(Shell(s.tmp.path(), std::string(PARCELON_ARCPROBE) + " test " + Quote(a.string())), 0);
  }
  testbuild::BhEntry bad = s.Fuse("BAD.TXT");
  bad.crc = 0;
  EXPECT_EQ(Shell(s.tmp.path(), std::string(PARCELON_ARCPROBE) + " test " + Quote(s.Write("bad.bh", {bad}).string())), 1);
}

}  // namespace engine_tests::bh_extract
