// Writing archives through the zip library: every kind of add, the filters, moving, comments,
// and what each reader makes of the result.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "tests/platform/ziplib/ziplib_support.h"

using namespace ziptest;
using ziplib::TZipLibrary;
using ziplib::TZipLibFileStats;

namespace {

// Each test works inside its own folder, so relative names are short and stored paths known.
class ZipLibAdd : public ::testing::Test {
 protected:
  // Every path below is relative to the per-test folder. a.txt is large enough to shrink, pack.zip
  // is expected stored because of its extension, the dot-file tests hidden handling, and sub/deep
  // gives two levels for recursion.
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    WriteFile("src/a.txt", std::string(5000, 'a'));
    WriteFile("src/pack.zip", std::string(3000, 'z'));
    WriteFile("src/.hidden.txt", "hidden");
    WriteFile("src/sub/b.txt", "bee bee bee bee");
    WriteFile("src/sub/deep/c.dat", "sea");
  }
  // Restores the working folder so the next test, and the removal of the temporary folder, do not
  // run inside it.
  void TearDown() override { std::filesystem::current_path(old_); }

  // Splits into lines, sorts them and ends each with a newline, so listings compare regardless of
  // entry order; empty input yields an empty string.
  static std::string Sorted(const std::string& lines) {
    std::vector<std::string> v;
    std::istringstream in(lines);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    std::sort(v.begin(), v.end());
    std::string out;
    for (auto& l : v) out += l + "\n";
    return out;
  }
  // "name method" lines of zipinfo, sorted.
  static std::string Methods(const std::string& archive) {
    // The awk filter keeps only the entry lines of the zipinfo listing, meaning at least nine
    // fields and a permission field starting with - or d, and prints the name (field 9) before the
    // method (field 6).
    return Sorted(ShellOut("zipinfo " + Quote(archive) + " | awk 'NF>=9 && $1 ~ /^[-d]/ {print $9, $6}'"));
  }

  TempDir dir_;
  std::filesystem::path old_;
};

// Each case sets the flags of one add from the same src folder. The expected methods show defN at
// level 6, defX at level 9, and stor for level 0, for pack.zip and for folder entries.
TEST_F(ZipLibAdd, WrittenArchivesPassEveryReaderWithExpectedNamesAndMethods) {
  struct Case {
    const char* label;
    std::string password;
    int level;
    bool paths, recurse, hidden, dirs;
    std::string methods;  // zipinfo "name method", sorted
  };
  const std::vector<Case> cases = {
      {"folder, no recursion", "", 6, false, false, false, false, "a.txt defN\npack.zip stor\n"},
      {"recursive with paths", "", 6, true, true, false, false,
       "src/a.txt defN\nsrc/pack.zip stor\nsrc/sub/b.txt defN\nsrc/sub/deep/c.dat stor\n"},
      {"hidden files and folder entries", "", 9, true, true, true, true,
       "src/ stor\nsrc/.hidden.txt stor\nsrc/a.txt defX\nsrc/pack.zip stor\nsrc/sub/ stor\n"
       "src/sub/b.txt defX\nsrc/sub/deep/ stor\nsrc/sub/deep/c.dat stor\n"},
      {"passworded", "Pässwort mit Leerzeichen", 9, true, true, false, false,
       "src/a.txt defX\nsrc/pack.zip stor\nsrc/sub/b.txt defX\nsrc/sub/deep/c.dat stor\n"},
      {"level 0 stores", "", 0, false, true, false, false, "a.txt stor\nb.txt stor\nc.dat stor\npack.zip stor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The label becomes the archive name, spaces included, which is why every shell command quotes
    // it.
    std::string archive = dir_ / (std::string(c.label) + ".zip");
    TZipLibrary zip;
    zip.ZipFileName = archive;
    zip.FilesToProcess = {"src"};
    zip.Password = c.password;
    zip.Compression = c.level;
    zip.UsePaths = c.paths;
    zip.Recurse = c.recurse;
    zip.IncludeHiddenFiles = c.hidden;
    zip.IncludeDirectoryEntries = c.dirs;
    ASSERT_EQ(zip.Add(0), 0);
    EXPECT_EQ(CheckWithReaders(archive, c.password), "");
    // Tiny files may come out stored whatever the level; only the large and stored ones say much.
    std::string methods = Methods(archive);
    for (const std::string want : {"a.txt", "pack.zip"}) {
      // Returns the line starting at "name " up to its newline, or empty when the name is absent,
      // so a case that lists no such entry also demands that it be missing; "src/a.txt defN"
      // yields "a.txt defN".
      auto line = [&](const std::string& text) {
        size_t at = text.find(want + " ");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
      };
      EXPECT_EQ(line(methods), line(c.methods));
    }
    std::string names, expected;
    // Expected names are the method lines cut at the first space, so "src/sub/ stor" gives
    // "src/sub/".
    for (std::istringstream in(c.methods); std::getline(in, names);) expected += names.substr(0, names.find(' ')) + "\n";
    EXPECT_EQ(Sorted(ZipNames(archive)), expected);
    // Only the passworded case proves that unzip accepts the password, with its umlaut and spaces,
    // and returns the real content.
    if (!c.password.empty()) {
      EXPECT_EQ(ShellOut("unzip -p -P " + Quote(c.password) + " " + Quote(archive) + " src/sub/b.txt"), "bee bee bee bee");
    }
  }
}

// The expectations fix what each kind does: 0 replaces both entries and adds c.txt, 1 (freshen)
// replaces only the newer a.txt and adds nothing, and 2 (update) replaces a.txt and also adds
// c.txt.
TEST_F(ZipLibAdd, KindsOnAZipMadeArchiveReplaceAndAddTheRightFiles) {
  const std::time_t old = 1600000000;
  struct Case {
    int kind;
    std::vector<std::string> names;  // FilesToProcess
    std::string updating, adding;    // event order, by source name
    std::string a, b, c;             // contents afterwards; "" = absent
  };
  const std::vector<Case> cases = {
      {0, {"a.txt", "b.txt", "c.txt"}, "a.txt b.txt ", "c.txt ", "new a", "new b", "new c"},
      {1, {"a.txt", "b.txt", "c.txt"}, "a.txt ", "", "new a", "old b", ""},
      {1, {}, "a.txt ", "", "new a", "old b", ""},  // freshen every entry against the current folder
      {2, {"*.txt"}, "a.txt ", "c.txt ", "new a", "old b", "new c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " with " + std::to_string(c.names.size()) + " names");
    // Every case starts from a fresh archive made by zip, with both files at the old time.
    std::filesystem::remove("x.zip");
    WriteFile("a.txt", "old a");
    WriteFile("b.txt", "old b");
    SetTime("a.txt", old);
    SetTime("b.txt", old);
    std::filesystem::remove("c.txt");
    ASSERT_EQ(Shell("zip -q x.zip a.txt b.txt"), 0);
    // Writing gives a.txt the current time, later than its entry.
    WriteFile("a.txt", "new a");  // newer than its entry
    WriteFile("b.txt", "new b");
    // b.txt gets new content but its entry's time back, so finding "old b" afterwards shows that
    // only times are compared, not contents.
    SetTime("b.txt", old);        // same time as its entry
    WriteFile("c.txt", "new c");  // not in the archive

    TZipLibrary zip;
    zip.ZipFileName = "x.zip";
    zip.FilesToProcess = c.names;
    std::string updating, adding;
    // Both handlers append each name with a trailing space, matching the expected strings.
    zip.OnUpdating = [&](const TZipLibFileStats& s) { updating += s.FileName + " "; };
    zip.OnAdding = [&](const TZipLibFileStats& s) { adding += s.FileName + " "; };
    ASSERT_EQ(zip.Add(c.kind), 0);
    EXPECT_EQ(updating, c.updating);
    EXPECT_EQ(adding, c.adding);
    // unzip prints nothing for an absent entry and its complaint is discarded, so an empty result
    // means no such entry.
    EXPECT_EQ(ShellOut("unzip -p x.zip a.txt 2>/dev/null"), c.a);
    EXPECT_EQ(ShellOut("unzip -p x.zip b.txt 2>/dev/null"), c.b);
    EXPECT_EQ(ShellOut("unzip -p x.zip c.txt 2>/dev/null"), c.c);
    EXPECT_EQ(CheckWithReaders("x.zip"), "");
  }
}

// a.txt is dated before the limit used in the fourth case and every other file after it.
TEST_F(ZipLibAdd, IncludeExcludePatternsAndDateLimitChooseTheFiles) {
  SetTime("src/a.txt", 1500000000);
  SetTime("src/sub/b.txt", 1700000000);
  SetTime("src/sub/deep/c.dat", 1700000000);
  SetTime("src/pack.zip", 1700000000);
  struct Case {
    std::vector<std::string> specs;
    std::time_t newer;
    std::string names;
  };
  // Per the cases, a leading > includes by pattern and a leading < excludes. .hidden.txt never
  // appears, and names carry no folder because UsePaths stays off.
  const std::vector<Case> cases = {
      {{"src", ">*.txt"}, 0, "a.txt\nb.txt\n"},
      {{"src", "<*.txt"}, 0, "c.dat\npack.zip\n"},
      {{"src", ">*.txt", ">*.dat", "<c*"}, 0, "a.txt\nb.txt\n"},
      {{"src"}, 1600000000, "b.txt\nc.dat\npack.zip\n"},
      {{"src/sub/*.txt", "src/*.zip"}, 0, "b.txt\npack.zip\n"},  // wildcards search below with Recurse
  };
  for (const Case& c : cases) {
    // Traces the second spec when there is one, else the first: for {"src"}, 1 % 1 is 0.
    SCOPED_TRACE(c.specs[1 % c.specs.size()]);
    std::filesystem::remove("f.zip");
    TZipLibrary zip;
    zip.ZipFileName = "f.zip";
    zip.FilesToProcess = c.specs;
    zip.Recurse = true;
    // Files dated before this limit are left out; the cases with zero apply no limit.
    zip.FilesNewerThan = c.newer;
    ASSERT_EQ(zip.Add(0), 0);
    EXPECT_EQ(Sorted(ZipNames("f.zip")), c.names);
  }
}

// Seeds m.zip by zip with both files at one time, then makes a.txt newer, keeps b.txt at its entry
// time and adds c.txt, so an update adds only a.txt and c.txt.
TEST_F(ZipLibAdd, MoveFilesDeletesOnlyWhatWasAddedAndOnlyAfterASuccessfulWrite) {
  WriteFile("a.txt", "old a");
  WriteFile("b.txt", "old b");
  SetTime("a.txt", 1600000000);
  SetTime("b.txt", 1600000000);
  ASSERT_EQ(Shell("zip -q m.zip a.txt b.txt"), 0);
  WriteFile("a.txt", "new a");
  SetTime("b.txt", 1600000000);
  WriteFile("c.txt", "new c");

  // A write that is stopped leaves every source where it was.
  std::string before = Bytes("m.zip");
  TZipLibrary zip;
  zip.ZipFileName = "m.zip";
  zip.FilesToProcess = {"a.txt", "b.txt", "c.txt"};
  zip.MoveFiles = true;
  // The handler captures the library by reference and raises its abort flag at the first status
  // report.
  zip.OnStatus = [&](const TZipLibFileStats&) { zip.AbortRequested = true; };
  EXPECT_EQ(zip.Add(2), ziplib::zrAborted);
  // The stopped write leaves the archive byte for byte as it was.
  EXPECT_EQ(Bytes("m.zip"), before);
  EXPECT_TRUE(std::filesystem::exists("a.txt") && std::filesystem::exists("c.txt"));

  zip.OnStatus = nullptr;
  // Kind 2 is an update, so b.txt, no newer than its entry, is not added and must survive the
  // move.
  ASSERT_EQ(zip.Add(2), 0);
  EXPECT_FALSE(std::filesystem::exists("a.txt"));
  EXPECT_TRUE(std::filesystem::exists("b.txt")) << "b.txt was not newer, so it was not added";
  EXPECT_FALSE(std::filesystem::exists("c.txt"));
  // c.txt reached the archive before its source was deleted.
  EXPECT_EQ(ShellOut("unzip -p m.zip c.txt"), "new c");
}

// Entry comments are cut to 255 characters; the archive comment holds what its 16-bit length
// field holds.
TEST_F(ZipLibAdd, CommentsAreStoredCutTo255AndReadBack) {
  TZipLibrary zip;
  zip.ZipFileName = "c.zip";
  zip.FilesToProcess = {"src/a.txt", "src/sub/b.txt"};
  zip.OnFileComment = [](ziplib::TZipLibFileComment& c) {
    // The comment is 8 + 300 = 308 characters; cut to 255 it keeps "about b " and 247 x, as the
    // listing expects.
    if (c.FileName == "src/sub/b.txt") c.Comment = "about b " + std::string(300, 'x');
  };
  ASSERT_EQ(zip.Add(0), 0);
  // 20 + 280 = 300 characters, above the entry limit, so reading it back whole shows the archive
  // comment is not cut to 255.
  std::string text = "{http://example.org}" + std::string(280, 'c');
  ASSERT_EQ(zip.SetZipComment(text), 0);
  std::string back;
  ASSERT_EQ(zip.GetZipComment(back), 0);
  EXPECT_EQ(back, text);
  EXPECT_NE(ShellOut("unzip -z c.zip").find(text), std::string::npos);
  // 70000 characters come back as 65535, the largest value a 16-bit length holds.
  ASSERT_EQ(zip.SetZipComment(std::string(70000, 'z')), 0);
  ASSERT_EQ(zip.GetZipComment(back), 0);
  EXPECT_EQ(back, std::string(65535, 'z'));
  ASSERT_EQ(zip.SetZipComment(text), 0);
  std::string listed;
  // With no names the listing reports every entry, and the names come without folders because
  // UsePaths is off.
  zip.FilesToProcess.clear();
  zip.OnListing = [&](const TZipLibFileStats& s) { listed += s.FileName + "=" + s.Comment + "|"; };
  ASSERT_EQ(zip.List(), 0);
  EXPECT_EQ(listed, "a.txt=|b.txt=about b " + std::string(247, 'x') + "|");
  EXPECT_EQ(CheckWithReaders("c.zip"), "");

  // An empty comment is stored and read back as empty.
  ASSERT_EQ(zip.SetZipComment(""), 0);
  ASSERT_EQ(zip.GetZipComment(back), 0);
  EXPECT_EQ(back, "");
  zip.ZipFileName = "missing.zip";
  EXPECT_EQ(zip.GetZipComment(back), ziplib::zrNotFound);
  // On failure the output string is replaced by an error text rather than left holding the old
  // comment.
  EXPECT_EQ(back, "Error #100");
}

// Every failing call must leave r.zip byte-identical; the numeric codes are compared exactly as
// returned.
TEST_F(ZipLibAdd, ResultCodesLeaveTheArchiveAsItWas) {
  ASSERT_EQ(Shell("zip -q r.zip src/a.txt"), 0);
  WriteFile("notzip.zip", "this is plain text, not an archive");
  WriteFile("one/same.txt", "1");
  WriteFile("two/same.txt", "2");
  struct Case {
    const char* label;
    std::function<void(TZipLibrary&)> setup;
    std::function<int(TZipLibrary&)> run;
    int result;
  };
  // Builds a runner that calls Add with the given kind.
  auto add = [](int kind) { return [kind](TZipLibrary& z) { return z.Add(kind); }; };
  // In multidisk mode the cases expect 130 from freshen, update, delete, setting the comment and
  // extraction with kind 1.
  auto multidisk = [](TZipLibrary& z) { z.MultidiskMode = true; z.FilesToProcess = {"src/a.txt"}; };
  const std::vector<Case> cases = {
      {"freshen in multidisk mode", multidisk, add(1), 130},
      {"update in multidisk mode", multidisk, add(2), 130},
      {"delete in multidisk mode", multidisk, [](TZipLibrary& z) { return z.Delete(); }, 130},
      {"comment in multidisk mode", multidisk, [](TZipLibrary& z) { return z.SetZipComment("x"); }, 130},
      {"extract freshen in multidisk mode", multidisk, [](TZipLibrary& z) { return z.Extract(1); }, 130},
      {"level out of range", [](TZipLibrary& z) { z.Compression = 10; z.FilesToProcess = {"src/a.txt"}; }, add(0), 130},
      {"nothing matches", [](TZipLibrary& z) { z.FilesToProcess = {"nothing*.here"}; }, add(2), 140},
      {"delete without names", [](TZipLibrary&) {}, [](TZipLibrary& z) { return z.Delete(); }, 140},
      {"delete of no entry", [](TZipLibrary& z) { z.FilesToProcess = {"zz*"}; }, [](TZipLibrary& z) { return z.Delete(); }, 140},
      {"missing temp path", [](TZipLibrary& z) { z.TempPath = "no/such/folder"; z.FilesToProcess = {"src/a.txt"}; }, add(0), 280},
      {"two files, one name", [](TZipLibrary& z) { z.FilesToProcess = {"one/same.txt", "two/same.txt"}; }, add(0), 370},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string before = Bytes("r.zip");
    TZipLibrary zip;
    zip.ZipFileName = "r.zip";
    // Each case configures a fresh library before its single call.
    c.setup(zip);
    EXPECT_EQ(c.run(zip), c.result);
    EXPECT_EQ(Bytes("r.zip"), before);
  }
  // Archives that are missing or are no archive.
  TZipLibrary zip;
  zip.FilesToProcess = {"src/a.txt"};
  zip.ZipFileName = "missing.zip";
  // Freshening a missing archive reports zrNotFound, while a plain add with no matching file,
  // further on, returns zrNothingToDo.
  EXPECT_EQ(zip.Add(1), ziplib::zrNotFound);
  EXPECT_EQ(zip.Delete(), ziplib::zrNotFound);
  EXPECT_EQ(zip.List(), ziplib::zrNotFound);
  EXPECT_EQ(zip.Extract(0), ziplib::zrNotFound);
  EXPECT_EQ(zip.SetZipComment("x"), ziplib::zrNotFound);
  zip.FilesToProcess = {"nothing*.here"};
  EXPECT_EQ(zip.Add(0), ziplib::zrNothingToDo);
  EXPECT_FALSE(std::filesystem::exists("missing.zip")) << "an add with nothing to add makes no archive";
  zip.ZipFileName = "notzip.zip";
  zip.FilesToProcess = {"src/a.txt"};
  // A text file named .zip is refused as corrupt for both listing and adding, and its contents
  // stay untouched.
  EXPECT_EQ(zip.List(), ziplib::zrCorrupt);
  EXPECT_EQ(zip.Add(0), ziplib::zrCorrupt);
  EXPECT_EQ(ReadFile("notzip.zip"), "this is plain text, not an archive");
}

// A fresh multidisk archive is written in one piece, so OnNewdisk is never called.
TEST_F(ZipLibAdd, MultidiskAddWritesOneArchiveWithoutAskingForDisks) {
  TZipLibrary zip;
  zip.ZipFileName = "span.zip";
  zip.FilesToProcess = {"src/a.txt"};
  zip.MultidiskMode = true;
  zip.ClearDisks = true;
  int asked = 0;
  zip.OnNewdisk = [&](int) { ++asked; };
  ASSERT_EQ(zip.Add(0), 0);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(CheckWithReaders("span.zip"), "");
  zip.FilesToProcess.clear();
  zip.ExtractDirectory = "out";
  EXPECT_EQ(zip.Extract(0), 0) << "extracting everything is allowed in multidisk mode";
}

TEST_F(ZipLibAdd, TheArchiveIsTheSameWhateverDeflatesItsFiles) {
  // Files of every kind the helpers meet: tiny, text, data that does not shrink, an empty file,
  // a stored extension, and one file too large for them (it streams through libzip).
  std::string text, noise;
  // 20000 numbered lines of text that deflate well.
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + " of the text\n";
  uint32_t x = 12345;
  for (int i = 0; i < 150000; ++i) {
    // A linear congruential step; keeping the top eight bits of each state gives 150000 bytes that
    // do not shrink.
    x = x * 1103515245u + 12345u;
    noise += static_cast<char>(x >> 24);
  }
  WriteFile("mix/text.txt", text);
  WriteFile("mix/noise.bin", noise);
  WriteFile("mix/empty.txt", "");
  WriteFile("mix/one.txt", "1");
  WriteFile("mix/inner.zip", text.substr(0, 4000));
  // The text is repeated until it passes 16 MiB (16 << 20 bytes), because the loop keeps running
  // while the size is at most that.
  std::string large;
  while (large.size() <= 16u << 20) large += text;
  WriteFile("mix/sub/large.txt", large);
  // All sources share one time, so the archives can differ only in their compressed data.
  for (const auto& e : std::filesystem::recursive_directory_iterator("mix"))
    if (e.is_regular_file()) SetTime(e.path().string(), 1700000000);
  for (int level : {1, 6, 9}) {
    SCOPED_TRACE(level);
    std::string reference;
    // Helpers -1 runs first and sets this level's reference, which the readers check; the runs
    // with 1 and 4 helpers must then produce identical bytes.
    for (int helpers : {-1, 1, 4}) {
      SCOPED_TRACE(helpers);
      const std::string archive = "h" + std::to_string(helpers) + "-" + std::to_string(level) + ".zip";
      TZipLibrary zip;
      zip.ZipFileName = archive;
      zip.FilesToProcess = {"mix"};
      zip.UsePaths = zip.Recurse = true;
      zip.Compression = level;
      zip.DeflateHelpers = helpers;
      ASSERT_EQ(zip.Add(0), 0);
      if (helpers == -1) {
        EXPECT_EQ(CheckWithReaders(archive), "");
        reference = Bytes(archive);
      } else {
        EXPECT_TRUE(Bytes(archive) == reference) << "libzip's own deflate and the helpers' differ";
      }
    }
  }
}

TEST_F(ZipLibAdd, AFileGoneBeforeItIsDeflatedFailsTheAddAndKeepsTheArchive) {
  ASSERT_EQ(Shell("zip -q -r keep.zip src"), 0);
  WriteFile("more/1.txt", std::string(20000, '1'));
  WriteFile("more/2.txt", std::string(20000, '2'));
  WriteFile("more/3.txt", std::string(20000, '3'));
  for (int helpers : {1, 4}) {
    SCOPED_TRACE(helpers);
    // Restored each round, because the previous round deleted it.
    WriteFile("more/1.txt", std::string(20000, '1'));
    const std::string before = Bytes("keep.zip");
    TZipLibrary zip;
    zip.ZipFileName = "keep.zip";
    zip.FilesToProcess = {"more"};
    zip.Recurse = true;
    zip.DeflateHelpers = helpers;
    // The first file was found and checked; it is gone by the time the archive is written.
    zip.OnAdding = [](const TZipLibFileStats& s) {
      // By the time 3.txt is reported, 1.txt has already been found, so removing it now makes the
      // later write fail.
      if (s.FileName.find("3.txt") != std::string::npos) std::filesystem::remove("more/1.txt");
    };
    // The whole add fails with zrFileIO rather than skipping the vanished file.
    EXPECT_EQ(zip.Add(2), ziplib::zrFileIO);
    EXPECT_EQ(Bytes("keep.zip"), before);
    size_t files = 0;
    // Counts regular files at the top of the test folder only; keep.zip is the one expected, since
    // src and more are folders.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file is left beside the archive";
  }
}

TEST_F(ZipLibAdd, AbortFromAnyHandlerStopsAndKeepsTheOriginal) {
  // ab.zip already holds every file of src, so an add replaces entries (OnUpdating), and the new
  // file gives OnAdding something to report.
  ASSERT_EQ(Shell("zip -q -r ab.zip src"), 0);
  WriteFile("src/new.txt", "new");
  struct Case {
    const char* label;
    std::function<void(TZipLibrary&)> arm;
    std::function<int(TZipLibrary&)> run;
  };
  // Raises the abort flag on the library passed in; each case's handler calls it from inside a
  // callback.
  auto abort = [](TZipLibrary& z) { z.AbortRequested = true; };
  const std::vector<Case> cases = {
      {"OnAdding", [&](TZipLibrary& z) { z.OnAdding = [&](const TZipLibFileStats&) { abort(z); }; },
       [](TZipLibrary& z) { return z.Add(0); }},
      {"OnUpdating", [&](TZipLibrary& z) { z.OnUpdating = [&](const TZipLibFileStats&) { abort(z); }; },
       [](TZipLibrary& z) { return z.Add(0); }},
      {"OnFileComment", [&](TZipLibrary& z) { z.OnFileComment = [&](ziplib::TZipLibFileComment&) { abort(z); }; },
       [](TZipLibrary& z) { return z.Add(0); }},
      {"OnStatus while writing", [&](TZipLibrary& z) { z.OnStatus = [&](const TZipLibFileStats&) { abort(z); }; },
       [](TZipLibrary& z) { return z.Add(0); }},
      {"OnDeleting", [&](TZipLibrary& z) { z.OnDeleting = [&](const TZipLibFileStats&) { abort(z); }; },
       [](TZipLibrary& z) { return z.Delete(); }},
      {"OnStatus while deleting", [&](TZipLibrary& z) { z.OnStatus = [&](const TZipLibFileStats&) { abort(z); }; },
       [](TZipLibrary& z) { return z.Delete(); }},
      {"OnListing", [&](TZipLibrary& z) { z.OnListing = [&](const TZipLibFileStats&) { abort(z); }; },
       [](TZipLibrary& z) { return z.List(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string before = Bytes("ab.zip");
    TZipLibrary zip;
    zip.ZipFileName = "ab.zip";
    zip.FilesToProcess = {"src"};
    zip.UsePaths = zip.Recurse = true;
    zip.AbortRequested = true;  // a stale flag from an earlier run does not count
    c.arm(zip);
    EXPECT_EQ(c.run(zip), ziplib::zrAborted);
    // No handler's abort may change the archive, including the abort during listing.
    EXPECT_EQ(Bytes("ab.zip"), before);
  }
}

}  // namespace
