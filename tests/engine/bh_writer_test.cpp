// The BH writer: archive layout and header bytes, round trips (stored, Fuse, encrypted),
// updates, deletes, moves, self-extracting archives, and failures that must leave the archive
// as it was with no temporary file behind.
#include <gtest/gtest.h>
#include <limits.h>
#include <zlib.h>

#include <ctime>

#include "bh_write_support.h"
#include "engine/core/dos_time.h"
#include "engine/crc.h"
#include "engine/formats/bh/unbh.h"
#include "engine/lister/arc_lister.h"

namespace engine_tests::bh_writer {

namespace {

using namespace bh_test;
using engine::TBlakHole;
using engine::TMethod;
using engine::TSwitch;
namespace msg = engine::msg;

uint32_t CrcRegister(const std::string& s) {
  return ~static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string Le16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

int64_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

TEST(BhWriter, HeaderBytesAsTheFormatDescribesThem) {
  Workspace w;
  const std::string data = "hello hello hello hello";
  WriteFile(w.Src("a.txt"), data);
  SetMtime(w.Src("a.txt"), LocalTime(2024, 3, 15, 10, 20, 30));
  TBlakHole bh;
  w.Setup(bh, {"a.txt"});
  bh.Method = TMethod::mtStore;
  EXPECT_EQ(w.Run(bh), std::vector<int>{});
  // 10:20:30 is 0x528F (hours << 11 | minutes << 5 | seconds / 2), 15 March 2024 is 0x586F.
  const std::string expected = std::string("BH\x05\x07", 4) + Le16(42) + "\x25" + std::string(3, '\0') +
                               std::string(1, '\0') + Le32(0x586F528F) + Le32(23) + Le32(23) +
                               Le32(CrcRegister(data)) + Le16(0x20) + std::string(4, '\0') + Le16(5) +
                               Le16(0) + "a.txt" + data + Le32(37 + 5 + 23 + 4);
  EXPECT_EQ(ReadFile(w.archive), expected);

  // Encrypted: flag bit 0, Fuse data, 12 more packed bytes whose last two decrypt to the CRC's
  // high bytes with keys fresh from the password.
  fs::remove(w.archive);
  TBlakHole secret;
  w.Setup(secret, {"a.txt"});
  secret.Method = TMethod::mtStore;
  secret.Password = "pw";
  EXPECT_EQ(w.Run(secret), std::vector<int>{});
  const std::string bytes = ReadFile(w.archive);
  ReadArchive a = ReadBack(bytes, 0, "pw");
  ASSERT_EQ(a.entries.size(), 1u);
  const ReadEntry& e = a.entries[0];
  EXPECT_EQ(bytes[9], 1);
  EXPECT_EQ(e.header.method, 1);
  EXPECT_EQ(e.header.crc32, CrcRegister(data));
  engine::ZipKeys keys;
  keys.Init("pw");
  std::string head = e.cryptHeader;
  keys.DecryptBuffer(reinterpret_cast<uint8_t*>(head.data()), head.size());
  EXPECT_EQ(static_cast<uint8_t>(head[10]), static_cast<uint8_t>(e.header.crc32 >> 16));
  EXPECT_EQ(static_cast<uint8_t>(head[11]), static_cast<uint8_t>(e.header.crc32 >> 24));
  EXPECT_TRUE(e.decoded && e.crcOk && e.data == data);
  EXPECT_EQ(a.trailer, static_cast<uint32_t>(bytes.size()));
}

TEST(BhWriter, RoundTripsEveryKindOfEntry) {
  struct Case {
    const char* what;
    TMethod method;
    std::string password;
  };
  for (const Case& c : {Case{"fuse", TMethod::mtFuse, ""}, Case{"store", TMethod::mtStore, ""},
                        Case{"fuse encrypted", TMethod::mtFuse, "secret"},
                        Case{"store encrypted", TMethod::mtStore, "secret"}}) {
    SCOPED_TRACE(c.what);
    Workspace w;
    const std::map<std::string, std::string> files = {{"text.txt", TextData(150000, 2)},
                                                      {"noise.bin", NoiseData(70000, 3)},
                                                      {"empty.txt", ""},
                                                      {"one.txt", "x"}};
    for (const auto& [name, data] : files) {
      WriteFile(w.Src(name), data);
      SetMtime(w.Src(name), 1600000000);  // an even second: DOS times count in steps of two
    }
    TBlakHole bh;
    w.Setup(bh, {"*.*"});
    bh.Method = c.method;
    bh.Password = c.password;
    std::vector<std::string> begun;
    bh.OnBegin = [&](engine::TAwkMain*, const std::string& fn, int n, bool&) {
      begun.push_back(fn + "#" + std::to_string(n));
    };
    EXPECT_EQ(w.Run(bh), std::vector<int>{});
    EXPECT_EQ(begun, (std::vector<std::string>{"empty.txt#1", "noise.bin#2", "one.txt#3", "text.txt#4"}));
    const std::string bytes = ReadFile(w.archive);
    ReadArchive a = ReadBack(bytes, 0, c.password);
    ASSERT_EQ(a.entries.size(), files.size());
    EXPECT_EQ(a.trailer, static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(a.entriesEnd + 4, a.size);
    const bool encrypted = !c.password.empty();
    for (const ReadEntry& e : a.entries) {
      SCOPED_TRACE(e.header.name);
      EXPECT_TRUE(e.decoded && e.crcOk);
      EXPECT_TRUE(e.data == files.at(e.header.name));
      EXPECT_EQ(e.header.Encrypted(), encrypted);
      if (encrypted) {
        EXPECT_TRUE(e.passwordOk);
      }
      // Fuse where it gains or where the data must be encrypted; else stored.
      // An empty file keeps the chosen method: it has no data to store.
      const bool fused = encrypted || (c.method == TMethod::mtFuse && e.header.name != "noise.bin" &&
                                       e.header.name != "one.txt");
      EXPECT_EQ(e.header.method, fused ? 1 : 0);
      const uint32_t dataSize = e.header.packedSize - (encrypted ? 12 : 0);
      if (!fused) {
        EXPECT_EQ(dataSize, e.header.originalSize);
      }
      if (e.header.name == "empty.txt") {
        EXPECT_EQ(e.header.packedSize, encrypted ? 12u : 0u);
      }
      EXPECT_EQ(e.header.versionMadeBy | e.header.versionNeeded | e.header.reserved | e.header.tail, 0u);
    }
    // The engine's extractor gives every file back, with its date.
    const std::string out = w.dir / "x";
    engine::TUnBH unbh;
    unbh.SetArchiveFile(w.archive);
    unbh.SetExtractDir(out);
    unbh.SetFileSpec("*.*");
    unbh.Passwords = {c.password};
    std::vector<int> extractErrors;
    unbh.OnError = [&](engine::TAwkMain*, const std::string&, const std::string&, int code) {
      extractErrors.push_back(code);
    };
    unbh.ExtractEntries();
    EXPECT_TRUE(extractErrors.empty());
    for (const auto& [name, data] : files) {
      EXPECT_TRUE(ReadFile(out + "/" + name) == data) << name;
      EXPECT_EQ(fs::last_write_time(out + "/" + name), fs::last_write_time(w.Src(name))) << name;
    }
    // The engine's lister walks it to the trailer.
    engine::TArcLister lister;
    lister.SetArchiveFile(w.archive);
    int listed = 0;
    lister.OnRead = [&](engine::TAwkMain*, int) { ++listed; };
    std::vector<int> listErrors;
    lister.OnError = [&](engine::TAwkMain*, const std::string&, const std::string&, int code) {
      listErrors.push_back(code);
    };
    lister.ListArchive();
    EXPECT_EQ(listed, 4);
    EXPECT_TRUE(listErrors.empty());
    EXPECT_TRUE(w.TempLeftovers().empty());
  }
}

TEST(BhWriter, UpdatesKeepOldEntriesAndAddNewOnesBehind) {
  Workspace w;
  WriteFile(w.Src("a.txt"), TextData(5000, 1));
  WriteFile(w.Src("b.txt"), TextData(6000, 2));
  SetMtime(w.Src("a.txt"), 1600000000);
  SetMtime(w.Src("b.txt"), 1600000000);
  TBlakHole bh;
  w.Setup(bh, {"a.txt"});
  EXPECT_EQ(w.Run(bh), std::vector<int>{});
  bh.FileSpec = {"b.txt"};
  EXPECT_EQ(w.Run(bh), std::vector<int>{});
  EXPECT_EQ(ReadBack(ReadFile(w.archive)).Names(), "a.txt,b.txt");

  // The same files again: already there, so the archive is not touched at all.
  const std::string before = ReadFile(w.archive);
  bh.FileSpec = {"*.txt"};
  EXPECT_EQ(w.Run(bh), std::vector<int>{});
  EXPECT_TRUE(ReadFile(w.archive) == before);

  // A changed file without DupeFiles: the name is present, the old entry stays.
  WriteFile(w.Src("a.txt"), TextData(7000, 9));
  SetMtime(w.Src("a.txt"), 1700000000);
  bh.FileSpec = {"A.TXT"};
  EXPECT_EQ(w.Run(bh), std::vector<int>{});
  EXPECT_TRUE(ReadFile(w.archive) == before);

  // With DupeFiles it comes as a second entry behind the others; the old one stays (other date).
  bh.DupeFiles = true;
  EXPECT_EQ(w.Run(bh), std::vector<int>{});
  ReadArchive a = ReadBack(ReadFile(w.archive));
  EXPECT_EQ(a.Names(), "a.txt,b.txt,a.txt");
  EXPECT_EQ(a.entries[2].data, ReadFile(w.Src("a.txt")));
  // ...and a file whose date-time equals an old entry's replaces it.
  WriteFile(w.Src("b.txt"), TextData(100, 5));
  SetMtime(w.Src("b.txt"), 1600000000);
  bh.FileSpec = {"b.txt"};
  EXPECT_EQ(w.Run(bh), std::vector<int>{});
  a = ReadBack(ReadFile(w.archive));
  EXPECT_EQ(a.Names(), "a.txt,a.txt,b.txt");
  EXPECT_EQ(a.entries[2].data, TextData(100, 5));
  EXPECT_EQ(a.trailer, static_cast<uint32_t>(a.size));
}

TEST(BhWriter, DeleteDropsMatchingEntriesOrLeavesTheArchiveAlone) {
  Workspace w;
  for (const char* n : {"a.txt", "b.txt", "c.dat"}) WriteFile(w.Src(n), TextData(3000, n[0]));
  TBlakHole add;
  w.Setup(add, {"*.*"});
  EXPECT_EQ(w.Run(add), std::vector<int>{});
  const std::string full = ReadFile(w.archive);

  struct Case {
    std::vector<std::string> spec, exclude;
    std::string left;  // empty: nothing would be left
  };
  for (const Case& c : {Case{{"*.txt"}, {}, "c.dat"}, Case{{"*.txt"}, {"b.*"}, "b.txt,c.dat"},
                        Case{{"", "c.dat"}, {}, "a.txt,b.txt"}, Case{{"*.*"}, {}, ""},
                        Case{{"zzz"}, {}, "a.txt,b.txt,c.dat"}}) {
    WriteFile(w.archive, full);
    TBlakHole del;
    w.Setup(del, {}, TSwitch::swDelete);
    del.SetFileSpec(c.spec);
    del.SetExcludeSpec(c.exclude);
    const std::vector<int> codes = w.Run(del);
    if (c.left.empty()) {
      EXPECT_EQ(codes, std::vector<int>{msg::NothingToDo});
      EXPECT_TRUE(ReadFile(w.archive) == full);
    } else {
      EXPECT_EQ(codes, std::vector<int>{});
      ReadArchive a = ReadBack(ReadFile(w.archive));
      EXPECT_EQ(a.Names(), c.left);
      EXPECT_EQ(a.trailer, static_cast<uint32_t>(a.size));
      for (const ReadEntry& e : a.entries) EXPECT_TRUE(e.crcOk);
    }
    EXPECT_TRUE(w.TempLeftovers().empty());
  }
  // A missing archive: nothing to delete from.
  fs::remove(w.archive);
  TBlakHole del;
  w.Setup(del, {"*.*"}, TSwitch::swDelete);
  EXPECT_EQ(w.Run(del), std::vector<int>{msg::NothingToDo});
  EXPECT_FALSE(fs::exists(w.archive));
}

TEST(BhWriter, SelfExtractingArchiveKeepsItsProgramPart) {
  Workspace w;
  // A DOS program image of 600 bytes (the header's page counts end it there), then the archive.
  std::string stub(600, '\x90');
  stub[0] = 'M';
  stub[1] = 'Z';
  stub[2] = 600 % 512;
  stub[3] = 0;
  stub[4] = 2;
  stub[5] = 0;
  WriteFile(w.Src("a.txt"), TextData(4000, 1));
  WriteFile(w.Src("b.txt"), TextData(4000, 2));
  TBlakHole plain;
  w.Setup(plain, {"a.txt"});
  EXPECT_EQ(w.Run(plain), std::vector<int>{});
  w.archive = w.dir / "setup.exe";
  WriteFile(w.archive, stub + ReadFile(w.dir / "out.bh"));
  TBlakHole bh;
  w.Setup(bh, {"b.txt"});
  ASSERT_EQ(bh.GetArchiveFile(), w.archive);
  ASSERT_EQ(bh.ArchiveStart, 601);
  EXPECT_EQ(w.Run(bh), std::vector<int>{});
  const std::string bytes = ReadFile(w.archive);
  EXPECT_TRUE(bytes.substr(0, 600) == stub);
  ReadArchive a = ReadBack(bytes, 600);
  EXPECT_EQ(a.Names(), "a.txt,b.txt");
  EXPECT_EQ(a.trailer, static_cast<uint32_t>(bytes.size() - 600));
}

TEST(BhWriter, SearchRecursionExclusionAndStoredFolders) {
  Workspace w;
  for (const char* n : {"top.txt", "sub1/one.txt", "sub1/deep/two.txt", "sub2/three.txt", "sub2/skip.txt",
                        ".hidden/four.txt", "other/five.txt"})
    WriteFile(w.Src(n), std::string(100, n[0]));
  TBlakHole bh;
  w.Setup(bh, {"*.txt", w.Src("other/*.txt")});
  bh.RecurseDirs = true;
  bh.SetExcludeSpec({w.Src("sub2/skip.txt"), "five.*"});
  std::vector<std::string> entered;
  bh.OnRecurseDir = [&](engine::TAwkMain*, const std::string& dir) { entered.push_back(dir); };
  EXPECT_EQ(w.Run(bh), std::vector<int>{});
  // DefaultDir and its immediate sub-folders only; a folder of its own is not recursed.
  EXPECT_EQ(ReadBack(ReadFile(w.archive)).Names(), "top.txt,one.txt,three.txt");
  EXPECT_EQ(entered, (std::vector<std::string>{w.Src("other"), w.Src("sub1"), w.Src("sub2")}));

  // Stored folders: the full folder as the system spells it, drive included.
  fs::remove(w.archive);
  TBlakHole dirs;
  w.Setup(dirs, {"*.txt"});
  dirs.StoreDirs = true;
  EXPECT_EQ(w.Run(dirs), std::vector<int>{});
  std::string expected = "C:" + w.src + "/top.txt";
  for (char& c : expected)
    if (c == '/') c = '\\';
  EXPECT_EQ(ReadBack(ReadFile(w.archive)).Names(), expected);

  // A line whose folder does not exist ends the run before anything is written.
  const std::string before = ReadFile(w.archive);
  TBlakHole missing;
  w.Setup(missing, {"top.txt", w.Src("nowhere/*.txt")});
  EXPECT_EQ(w.Run(missing), std::vector<int>{msg::InvalidDirectory});
  EXPECT_TRUE(ReadFile(w.archive) == before);
  EXPECT_TRUE(w.TempLeftovers().empty());
}

// A line naming one existing file is that file, found without listing its folder; other lines
// are masks over a folder listed once per run. Both keep the order and the choices of a search:
// names in name order, hidden names never, a file named twice once, masks matching "*" and "?"
// names, and an exact line looked for again in each sub-folder when recursing.
TEST(BhWriter, ExactLinesAndMasksTakeTheFilesASearchTakes) {
  Workspace w;
  for (const char* n : {"a*b.txt", "a1b.txt", "q?.txt", "qx.txt", ".hidden", "x.txt", "Z.txt", "sub1/x.txt",
                        "sub1/a1b.txt", "sub2/y.txt", "sub2/x.txt/inner.txt"})
    WriteFile(w.Src(n), std::string(10, n[0]));
  const struct {
    std::vector<std::string> lines;
    bool recurse;
    const char* names;
  } cases[] = {
      {{"a*b.txt"}, false, "a*b.txt"},                       // the file, not the mask
      {{"a?b.txt"}, false, "a*b.txt,a1b.txt"},               // no such file: a mask
      {{"q?.txt", "q*.txt"}, false, "q?.txt,qx.txt"},        // the file, then the mask's others
      {{".hidden", "x.txt", "x.txt"}, false, "x.txt"},       // hidden never; twice is once
      // Sorted by bytes; sub1's names are taken already.
      {{"*.txt", "a*b.txt", "sub1/*.txt"}, false, "Z.txt,a*b.txt,a1b.txt,q?.txt,qx.txt,x.txt"},
      {{"x.txt"}, true, "x.txt,x.txt"},                      // sub1's too; sub2's is a folder
      {{"a1b.txt", "y.txt"}, true, "a1b.txt,a1b.txt,y.txt"},  // line by line, each recursing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.front() + (c.recurse ? " recursing" : ""));
    fs::remove(w.archive);
    TBlakHole bh;
    std::vector<std::string> lines = c.lines;
    for (std::string& line : lines)
      if (line.find('/') != std::string::npos) line = w.Src(line);
    w.Setup(bh, lines);
    bh.RecurseDirs = c.recurse;
    bh.DupeFiles = c.recurse;  // the same name from two folders
    EXPECT_EQ(w.Run(bh), std::vector<int>{});
    EXPECT_EQ(ReadBack(ReadFile(w.archive)).Names(), c.names);
  }
}

TEST(BhWriter, RunsNeverMoveTheCurrentFolder) {
  Workspace w;
  WriteFile(w.Src("a.txt"), "aaaa");
  WriteFile(w.Src("sub/b.txt"), "bbbb");
  char before[PATH_MAX];
  ASSERT_TRUE(getcwd(before, sizeof before));
  TBlakHole bh;
  w.Setup(bh, {"*.txt", w.Src("sub/b.txt")}, TSwitch::swMove);
  bh.RecurseDirs = true;
  std::vector<std::string> seen;
  bh.OnBegin = [&](engine::TAwkMain*, const std::string&, int, bool&) {
    char now[PATH_MAX];
    seen.push_back(getcwd(now, sizeof now) ? now : "");
  };
  EXPECT_EQ(w.Run(bh), std::vector<int>{});
  ASSERT_EQ(seen.size(), 2u);
  for (const std::string& s : seen) EXPECT_EQ(s, before);
  char after[PATH_MAX];
  ASSERT_TRUE(getcwd(after, sizeof after));
  EXPECT_STREQ(after, before);
}

TEST(BhWriter, MoveDeletesExactlyTheFilesItWrote) {
  Workspace w;
  // Same content and time, names that differ only in case: two files here, both stored and
  // both moved.
  WriteFile(w.Src("A.TXT"), "same");
  WriteFile(w.Src("a.txt"), "same");
  WriteFile(w.Src("kept.txt"), TextData(3000, 8));  // packs, so its entry has the method asked for
  WriteFile(w.Src("new.txt"), "new");
  for (const char* n : {"A.TXT", "a.txt", "kept.txt", "new.txt"}) SetMtime(w.Src(n), 1600000000);
  TBlakHole first;
  w.Setup(first, {"kept.txt"});
  EXPECT_EQ(w.Run(first), std::vector<int>{});
  TBlakHole move;
  w.Setup(move, {"a.txt", "*.txt"}, TSwitch::swMove);
  EXPECT_EQ(w.Run(move), std::vector<int>{});
  // "a.txt" names that file alone; the mask brings A.TXT.
  EXPECT_EQ(ReadBack(ReadFile(w.archive)).Names(), "kept.txt,a.txt,A.TXT,new.txt");
  EXPECT_FALSE(fs::exists(w.Src("A.TXT")));
  EXPECT_FALSE(fs::exists(w.Src("new.txt")));
  EXPECT_FALSE(fs::exists(w.Src("a.txt")));
  EXPECT_TRUE(fs::exists(w.Src("kept.txt")));

  // Cancelled in the middle: the archive gets what was written, nothing is deleted.
  for (const char* n : {"c1.txt", "c2.txt", "c3.txt"}) WriteFile(w.Src(n), TextData(1000, n[1]));
  TBlakHole cancel;
  w.Setup(cancel, {"c*.txt"}, TSwitch::swMove);
  cancel.OnEnd = [&](engine::TAwkMain*, const std::string&, bool) { cancel.Cancel = true; };
  EXPECT_EQ(w.Run(cancel), std::vector<int>{});
  EXPECT_EQ(ReadBack(ReadFile(w.archive)).Names(), "kept.txt,a.txt,A.TXT,new.txt,c1.txt");
  for (const char* n : {"c1.txt", "c2.txt", "c3.txt"}) EXPECT_TRUE(fs::exists(w.Src(n))) << n;
}

TEST(BhWriter, FailuresLeaveTheArchiveByteIdenticalAndNoTemporaryFile) {
  Workspace w;
  WriteFile(w.Src("big.txt"), TextData(3000000, 4));
  WriteFile(w.Src("small.txt"), TextData(20000, 5));
  TBlakHole first;
  w.Setup(first, {"small.txt"});
  EXPECT_EQ(w.Run(first), std::vector<int>{});
  const std::string original = ReadFile(w.archive);

  // Writes limited so the new entry cannot be written: reported, the run ends.
  std::vector<int> codes = ReportedInChild(200000, [&] {
    TBlakHole bh;
    w.Setup(bh, {"big.txt"});
    return w.Run(bh);
  });
  EXPECT_EQ(codes, std::vector<int>{msg::WriteError});
  EXPECT_TRUE(ReadFile(w.archive) == original);
  EXPECT_TRUE(w.TempLeftovers().empty());

  // Limited so the new entry fits but the copy of the old entries into the new archive does not.
  TBlakHole big;
  w.Setup(big, {"big.txt"});
  EXPECT_EQ(w.Run(big), std::vector<int>{});
  const std::string withBig = ReadFile(w.archive);
  ASSERT_GT(withBig.size(), 300000u);
  WriteFile(w.Src("tiny.txt"), TextData(3000, 6));
  codes = ReportedInChild(200000, [&] {
    TBlakHole bh;
    w.Setup(bh, {"tiny.txt"});
    return w.Run(bh);
  });
  EXPECT_EQ(codes, std::vector<int>{msg::WriteError});
  EXPECT_TRUE(ReadFile(w.archive) == withBig);
  EXPECT_TRUE(w.TempLeftovers().empty());
  WriteFile(w.archive, original);

  // An owner's handler that throws in the middle of an entry ends the run too.
  TBlakHole failing;
  w.Setup(failing, {"big.txt"});
  failing.OnProgress = [](engine::TAwkMain*, const std::string&, uint8_t p) {
    if (p >= 50) throw std::runtime_error("stop");
  };
  int ended = 0;
  bool passed = true;
  failing.OnEnd = [&](engine::TAwkMain*, const std::string&, bool ok) {
    ++ended;
    passed = ok;
  };
  EXPECT_EQ(w.Run(failing), std::vector<int>{});
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(passed);
  EXPECT_TRUE(ReadFile(w.archive) == original);
  EXPECT_TRUE(w.TempLeftovers().empty());

  // No temporary folder: the streams cannot be made (a warning), nothing changes.
  TBlakHole noTemp;
  w.Setup(noTemp, {"big.txt"});
  setenv("TMPDIR", (w.dir / "missing").c_str(), 1);
  EXPECT_EQ(w.Run(noTemp), std::vector<int>{msg::StreamError});
  EXPECT_TRUE(ReadFile(w.archive) == original);

  // An old archive whose last name is cut short: 25135, and the archive stays as it was.
  const std::string cut = original.substr(0, original.size() - 4) + std::string("BH\x05\x07", 4) +
                          Le16(37 + 40) + std::string(27, '\0') + Le16(40) + "short";
  WriteFile(w.archive, cut);
  TBlakHole damaged;
  w.Setup(damaged, {"big.txt"});
  EXPECT_EQ(w.Run(damaged), std::vector<int>{msg::ReadError});
  EXPECT_TRUE(ReadFile(w.archive) == cut);
  EXPECT_TRUE(w.TempLeftovers().empty());
}

TEST(BhWriter, NewEntriesCarryZerosAndFreshRandomCipherHeaders) {
  Workspace w;
  WriteFile(w.Src("old.txt"), "old");
  WriteFile(w.Src("new.txt"), TextData(500, 3));
  TBlakHole bh;
  w.Setup(bh, {"old.txt"});
  EXPECT_EQ(w.Run(bh), std::vector<int>{});
  // Version bytes, bytes 29 to 32 and the flag bits of the old entry set to other values.
  std::string bytes = ReadFile(w.archive);
  bytes[7] = 0x14;
  bytes[8] = 0x0A;
  bytes[9] = static_cast<char>(0xFE);
  for (int i = 29; i < 33; ++i) bytes[i] = static_cast<char>(0xAA);
  WriteFile(w.archive, bytes);
  TBlakHole more;
  w.Setup(more, {"new.txt"});
  more.Password = "pw";
  EXPECT_EQ(w.Run(more), std::vector<int>{});
  const std::string first = ReadFile(w.archive);
  ReadArchive a = ReadBack(first, 0, "pw");
  ASSERT_EQ(a.Names(), "old.txt,new.txt");
  EXPECT_TRUE(first.substr(0, 40) == bytes.substr(0, 40));  // the old entry is copied as it was
  const engine::BhHeader& h = a.entries[1].header;
  EXPECT_EQ(h.versionMadeBy | h.versionNeeded | h.reserved | h.tail, 0u);
  EXPECT_EQ(h.flags, 1);
  // The same file encrypted twice: the ten random bytes of the cipher header differ.
  std::set<std::string> randomParts;
  for (int run = 0; run < 3; ++run) {
    fs::remove(w.archive);
    TBlakHole again;
    w.Setup(again, {"new.txt"});
    again.Password = "pw";
    EXPECT_EQ(w.Run(again), std::vector<int>{});
    ReadArchive r = ReadBack(ReadFile(w.archive), 0, "pw");
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_TRUE(r.entries[0].passwordOk && r.entries[0].crcOk);
    engine::ZipKeys keys;
    keys.Init("pw");
    std::string head = r.entries[0].cryptHeader;
    keys.DecryptBuffer(reinterpret_cast<uint8_t*>(head.data()), head.size());
    randomParts.insert(head.substr(0, 10));
  }
  EXPECT_EQ(randomParts.size(), 3u);
}

TEST(BhWriter, ArchiveFileSetter) {
  Workspace w;
  TBlakHole bh;
  std::vector<int> codes;
  bh.OnError = [&](engine::TAwkMain*, const std::string&, const std::string&, int code) { codes.push_back(code); };
  std::vector<std::string> dialogs;
  bh.OnMessageDialog = [&](const std::string& text) { dialogs.push_back(text); };

  bh.SetArchiveFile(w.dir / "fresh");
  EXPECT_EQ(bh.GetArchiveFile(), w.dir / "fresh.BH");
  bh.SetDefaultExt(" .backup ");
  bh.SetArchiveFile(w.dir / "other");
  EXPECT_EQ(bh.GetArchiveFile(), w.dir / "other.bac");

  EXPECT_THROW(bh.SetArchiveFile(w.dir / "no/such/folder/a.bh"), engine::E_RAISE);
  EXPECT_EQ(codes, std::vector<int>{msg::InvalidDirectory});

  WriteFile(w.dir / "text.bh", "this is not an archive at all");
  bh.SetArchiveFile(w.dir / "text.bh");
  EXPECT_EQ(bh.GetArchiveFile(), "");
  EXPECT_EQ(dialogs, std::vector<std::string>{"NOT a BlakHole archive"});

  codes.clear();
  bh.SetArchiveFile(w.src);
  EXPECT_EQ(bh.GetArchiveFile(), "");
  EXPECT_EQ(codes, std::vector<int>{msg::IsDirectory});

  // Nothing found: "Nothing to do", and no archive is made.
  TBlakHole none;
  w.Setup(none, {"*.none"});
  EXPECT_EQ(w.Run(none), std::vector<int>{msg::NothingToDo});
  EXPECT_FALSE(fs::exists(w.archive));
  EXPECT_TRUE(w.TempLeftovers().empty());
}

}  // namespace

namespace {

TEST(BhWriter, ArcprobeAddsAndDeletes) {
  Workspace w;
  WriteFile(w.Src("a.txt"), TextData(9000, 1));
  WriteFile(w.Src("b.bin"), NoiseData(900, 2));
  const std::string probe = std::string(PARCELON_ARCPROBE) + " ";
  CommandResult r = RunCommand(probe + "bh-add -C" + Quote(w.src) + " " + Quote(w.archive) + " '*.*'");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "added a.txt\nadded b.bin\n");
  r = RunCommand(probe + "test " + Quote(w.archive));
  EXPECT_EQ(r.status, 0) << r.output;
  r = RunCommand(probe + "bh-delete " + Quote(w.archive) + " '*.bin'");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(ReadBack(ReadFile(w.archive)).Names(), "a.txt");
  // Deleting the last entry is refused with "Nothing to do".
  r = RunCommand(probe + "bh-delete " + Quote(w.archive) + " '*.*'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("26999 Nothing to do"), std::string::npos) << r.output;
}

}  // namespace

}  // namespace engine_tests::bh_writer
