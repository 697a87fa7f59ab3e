// Walks over damaged, cut and hostile archives: every walk moves forward and stops when asked,
// an archive whose walk ends early (cut, damaged, a trailer that does not fit) fails its test,
// and a blank TAR name is refused without hiding the entries after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/core/entry_sink.h"
#include "engine/formats/arc/unarc.h"
#include "engine/formats/arj/unarj.h"
#include "engine/formats/bh/unbh.h"
#include "engine/formats/gzip/ungzip.h"
#include "engine/formats/lha/unlha.h"
#include "engine/formats/tar/untar.h"
#include "engine/formats/zip/unzip.h"
#include "engine/formats/zoo/unzoo.h"
#include "engine/messages.h"
#include "tests/builders/bh_builder.h"
#include "tests/builders/zoo_builder.h"
#include "tests/engine/extract_run_support.h"
#include "tests/engine/lister_support.h"

namespace engine_tests::walk_damage {

using namespace engine;
using namespace extract_support;

namespace {

std::string Str(const Bytes& b) { return {b.begin(), b.end()}; }
Bytes Cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<ptrdiff_t>(n)); }

// Test mode over an archive: what the run reported; an E_RAISE leaving the run counts as
// reported (the TAR extractor lets its archive errors out).
template <class X>
RunResult TestRun(const fs::path& archive, const std::function<void(X&, Recorder&)>& setup = {}) {
  return ExtractWith<X>(archive, "/", "*.*", [&](X& x, Recorder& r) {
    x.TestOnly = true;
    if (setup) setup(x, r);
  }, true);
}

bool Failed(const RunResult& r) {
  if (r.raised) return true;
  for (int c : r.codes)
    if (c != msg::SkippedFile && c != msg::NextVolume) return true;
  for (const auto& e : r.events)
    if (e.kind == "end" && !e.value) return true;
  return false;
}

// Three files worth compressing (so that every archiver packs them) in a fresh folder.
struct Sources {
  test_support::TempFolder tmp{"walk_damage"};
  Sources() {
    for (int i = 0; i < 3; ++i)
      WriteBytes(tmp.path() / "src" / ("f" + std::to_string(i) + ".txt"), TextData(20000 + 1000 * i, i + 1));
  }
  fs::path src() const { return tmp.path() / "src"; }
  fs::path Make(const std::string& name, const std::string& cmd) const {
    EXPECT_EQ(Shell(src(), cmd), 0) << cmd;
    return src() / name;
  }
};

}  // namespace

// A level-2 LHA header whose size is 0 named itself as the next header: the extractor printed
// 25108 for ever and no cancel stopped it. A header smaller than its own fixed part ends the walk.
TEST(WalkDamage, LhaHeaderSmallerThanItsFixedPartEndsTheWalk) {
  test_support::TempFolder tmp("walk_damage");
  Bytes a(29, 0);
  std::memcpy(a.data() + 2, "-lh0-", 5);
  a[20] = 2;  // level 2, total size 0
  const fs::path archive = tmp.path() / "zero.lzh";
  WriteBytes(archive, a);
  for (bool test : {true, false}) {
    SCOPED_TRACE(test ? "test" : "extract");
    RunResult r = ExtractWith<TUnLHA>(archive, tmp.path() / "out", "*.*", [&](TUnLHA& x, Recorder& rec) {
      x.TestOnly = test;
      // A walk that goes round would report without end: stop it so the test can say so.
      x.OnError = [&x, &rec](TAwkMain*, const std::string& fn, const std::string& vol, int code) {
        rec.events.push_back({"error", fn, code, vol});
        if (rec.events.size() > 20) x.Cancel = true;
      };
    });
    EXPECT_EQ(r.codes, std::vector<int>{msg::BadFileHeader});
  }
  const lister_test::Listing l = lister_test::List(archive.string());
  EXPECT_TRUE(l.rows.empty());
  EXPECT_EQ(l.errors, std::vector<int>{msg::BadFileHeader});
}

// A cancel request (what the drivers' signal handlers send) stops every extractor's walk before
// the next entry: one OnBegin, no "User Aborted" per remaining entry, no further file.
TEST(WalkDamage, CancelRequestStopsEveryWalkWithinOneEntry) {
  Sources s;
  std::vector<testbuild::ZooEntry> zoo(3);
  std::vector<testbuild::BhEntry> bh(3);
  for (int i = 0; i < 3; ++i) {
    zoo[i].name = bh[i].name = "Z" + std::to_string(i) + ".TXT";
    zoo[i].data = bh[i].data = "entry " + std::to_string(i);
  }
  const std::string zooBytes = testbuild::BuildZoo(zoo), bhBytes = testbuild::BuildBh(bh);
  WriteBytes(s.src() / "z.zoo", Bytes(zooBytes.begin(), zooBytes.end()));
  WriteBytes(s.src() / "z.bh", Bytes(bhBytes.begin(), bhBytes.end()));

  struct Row {
    const char* what;
    fs::path archive;
    std::function<RunResult(const fs::path&, const fs::path&, const std::function<void(TUnBase&, Recorder&)>&)> run;
  };
  auto with = [](auto tag) {
    using X = decltype(tag);
    return [](const fs::path& a, const fs::path& out, const std::function<void(TUnBase&, Recorder&)>& setup) {
      return ExtractWith<X>(a, out, "*.*", [&](X& x, Recorder& r) { setup(x, r); }, true);
    };
  };
  const std::vector<Row> rows = {
      {"lha", s.Make("t.lzh", "jlha a1o5q t.lzh f0.txt f1.txt f2.txt"), with(TUnLHA{})},
      {"arj", s.Make("t.arj", "arj a -y t.arj f0.txt f1.txt f2.txt"), with(TUnARJ{})},
      {"arc", s.Make("t.arc", "arc a t.arc f0.txt f1.txt f2.txt"), with(TUnARC{})},
      {"zoo", s.src() / "z.zoo", with(TUnZOO{})},
      {"bh", s.src() / "z.bh", with(TUnBH{})},
      {"tar", s.Make("t.tar", "tar cf t.tar f0.txt f1.txt f2.txt"), with(TUnTAR{})},
      {"zip", s.Make("t.zip", "zip -q t.zip f0.txt f1.txt f2.txt"), with(TUnZIP{})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path out = s.tmp.path() / (std::string("out_") + row.what);
    RunResult r = row.run(row.archive, out, [](TUnBase& x, Recorder& rec) {
      x.OnBegin = [&rec](TAwkMain*, const std::string& fn, int n, bool&) {
        rec.events.push_back({"begin", fn, n, ""});
        RequestCancel();
      };
    });
    ClearCancelRequest();
    int begins = 0;
    for (const auto& e : r.events) begins += e.kind == "begin";
    EXPECT_EQ(begins, 1) << CodeList(r);
    EXPECT_LE(r.Count("error", msg::UserAborted), 1) << CodeList(r);
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out, fs::directory_options::none))
      files += e.is_regular_file();
    EXPECT_LE(files, 1);
  }
}

// A cut inside a later header is a cut archive, not its end: LHA, BH, TAR and a two-member
// GZIP file fail their test at every such cut (ARJ, ARC and ZOO already did).
TEST(WalkDamage, CutInsideALaterHeaderFailsTheTest) {
  Sources s;
  // Where the last header starts, and how long it is.
  struct Case {
    const char* what;
    fs::path archive;
    size_t headerAt, headerLength;
    std::function<RunResult(const fs::path&)> test;
  };
  std::vector<Case> cases;

  const Bytes lha = ReadBytes(s.Make("t.lzh", "jlha a1o5q t.lzh f0.txt f1.txt"));
  const size_t lha2 = 2 + lha[0] + Get32(lha.data() + 7);
  cases.push_back({"lha", s.src() / "t.lzh", lha2, size_t{2} + lha[lha2], [](const fs::path& a) { return TestRun<TUnLHA>(a); }});

  std::vector<testbuild::BhEntry> bh(2);
  bh[0].name = "ONE.TXT", bh[0].data = "first entry";
  bh[1].name = "TWO.TXT", bh[1].data = "second entry";
  const std::string bhBytes = testbuild::BuildBh(bh);
  WriteBytes(s.src() / "t.bh", Bytes(bhBytes.begin(), bhBytes.end()));
  cases.push_back({"bh", s.src() / "t.bh", 37 + 7 + 11, 37 + 7, [](const fs::path& a) { return TestRun<TUnBH>(a); }});

  s.Make("t.tar", "tar cf t.tar f0.txt f1.txt");
  const size_t tar2 = 512 + TarPadded(20000);
  cases.push_back({"tar", s.src() / "t.tar", tar2, 512, [](const fs::path& a) { return TestRun<TUnTAR>(a); }});

  const Bytes gzip = ReadBytes(s.Make("t.gz", "gzip -c f0.txt > t.gz && gzip -c f1.txt >> t.gz"));
  const size_t gz2 = ReadBytes(s.Make("one.gz", "gzip -c f0.txt > one.gz")).size();
  ASSERT_GT(gzip.size(), gz2);
  EXPECT_NE(Shell(s.src(), "head -c " + std::to_string(gz2 + 5) + " t.gz | gzip -t"), 0) << "gzip -t takes the cut";
  cases.push_back({"gzip", s.src() / "t.gz", gz2, 10 + 7, [](const fs::path& a) { return TestRun<TUnGZIP>(a); }});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes whole = ReadBytes(c.archive);
    ASSERT_FALSE(Failed(c.test(c.archive))) << "the whole archive tests clean";
    const fs::path cut = s.tmp.path() / (std::string("cut_") + c.what + fs::path(c.archive).extension().string());
    for (size_t at = c.headerAt + 1; at < c.headerAt + c.headerLength; ++at) {
      SCOPED_TRACE(at);
      WriteBytes(cut, Cut(whole, at));
      EXPECT_TRUE(Failed(c.test(cut)));
    }
  }
}

// One flipped bit in the second BH header used to end the walk quietly: the test said "1
// entries OK" and bh-add rewrote the archive without entries 2 to 4. Such a walk, and a
// trailer that does not count the entries, mean a damaged archive: the test fails, the lister
// fails, and the writer leaves the archive as it is.
TEST(WalkDamage, DamagedBhArchiveFailsAndIsNeverRewritten) {
  test_support::TempFolder tmp("walk_damage");
  std::vector<testbuild::BhEntry> entries(4);
  for (int i = 0; i < 4; ++i) entries[i].name = "E" + std::to_string(i) + ".TXT", entries[i].data = "entry " + std::to_string(i);
  const std::string good = testbuild::BuildBh(entries);
  std::string flipped = good, trailer = good;
  flipped[37 + 6 + 7] ^= 0x02;        // the second header's signature
  trailer[trailer.size() - 4] ^= 0x01;  // the trailer's count
  WriteBytes(tmp.path() / "new.txt", Bytes{'n', 'e', 'w'});
  for (const auto& [what, bytes] : {std::pair<const char*, std::string>{"signature", flipped}, {"trailer", trailer}}) {
    SCOPED_TRACE(what);
    const fs::path a = tmp.path() / (std::string(what) + ".bh");
    WriteBytes(a, Bytes(bytes.begin(), bytes.end()));
    RunResult r = TestRun<TUnBH>(a);
    EXPECT_EQ(r.Count("error", msg::BadFileHeader), 1) << CodeList(r);
    EXPECT_EQ(lister_test::List(a.string()).errors, std::vector<int>{msg::BadFileHeader});
    EXPECT_EQ(Shell(tmp.path(), std::string(PARCELON_ARCPROBE) + " test " + Quote(a.string())), 1);
    EXPECT_EQ(Shell(tmp.path(), std::string(PARCELON_ARCPROBE) + " bh-add " + Quote(a.string()) + " new.txt"), 1);
    EXPECT_EQ(Shell(tmp.path(), std::string(PARCELON_ARCPROBE) + " bh-delete " + Quote(a.string()) + " E3.TXT"), 1);
    EXPECT_EQ(Str(ReadBytes(a)), bytes) << "the writer rewrote a damaged archive";
  }
  const fs::path ok = tmp.path() / "good.bh";
  WriteBytes(ok, Bytes(good.begin(), good.end()));
  EXPECT_FALSE(Failed(TestRun<TUnBH>(ok)));
  EXPECT_EQ(lister_test::List(ok.string()).rows.size(), 4u);
}

// An LHA archive cut inside an entry's data used to be rewritten by a delete of that entry: the
// walk skipped past the end, took it for the end of the archive and wrote a "whole" archive
// without a word. Whether the cut entry is dropped or kept, the writer refuses the archive.
TEST(WalkDamage, CutLhaArchiveIsNeverRewritten) {
  Sources s;
  const Bytes whole = ReadBytes(s.Make("t.lzh", "jlha a1o5q t.lzh f0.txt f1.txt f2.txt"));
  const size_t second = 2 + whole[0] + Get32(whole.data() + 7);
  const size_t secondData = second + 2 + whole[second];
  const Bytes cut = Cut(whole, secondData + Get32(whole.data() + second + 7) / 2);
  for (const char* mask : {"F1.TXT", "F0.TXT", "F2.TXT"}) {
    SCOPED_TRACE(mask);
    const fs::path a = s.tmp.path() / "cut.lzh";
    WriteBytes(a, cut);
    EXPECT_EQ(Shell(s.tmp.path(), std::string(PARCELON_ARCPROBE) + " lha-delete cut.lzh " + mask), 1);
    EXPECT_TRUE(ReadBytes(a) == cut) << "the writer rewrote a cut archive";
  }
  EXPECT_TRUE(Failed(TestRun<TUnLHA>(s.tmp.path() / "cut.lzh")));
}

// A TAR header with a valid checksum and a blank name (or a pax path record of blanks) used to
// end the extraction quietly, hiding the entries after it that GNU tar shows. It is refused as
// an invalid name and the walk goes on; the zero blocks still end the archive.
TEST(WalkDamage, BlankTarNameIsRefusedAndTheWalkGoesOn) {
  Sources s;
  const std::string longName(120, 'l');
  WriteBytes(s.src() / longName, Bytes{'p', 'a', 'x'});
  const Bytes ustar = ReadBytes(s.Make("u.tar", "tar --format=ustar -cf u.tar f0.txt f1.txt f2.txt"));
  const Bytes pax = ReadBytes(s.Make("p.tar", "tar --format=pax -cf p.tar f0.txt " + longName + " f2.txt"));

  auto fixChecksum = [](Bytes& b, size_t at) {
    std::memset(b.data() + at + 148, ' ', 8);
    unsigned sum = 0;
    for (size_t i = 0; i < 512; ++i) sum += b[at + i];
    std::snprintf(reinterpret_cast<char*>(b.data() + at + 148), 8, "%06o", sum);
  };
  Bytes blank = ustar;
  const size_t second = 512 + TarPadded(20000);
  std::memset(blank.data() + second, ' ', 100);
  fixChecksum(blank, second);
  Bytes blankPax = pax;
  const std::string record = "path=" + longName;
  auto it = std::search(blankPax.begin(), blankPax.end(), record.begin(), record.end());
  ASSERT_NE(it, blankPax.end());
  std::fill(it + 5, it + static_cast<ptrdiff_t>(record.size()), ' ');
  // Record data has no checksum of its own.

  for (const auto& [what, bytes] : {std::pair<const char*, Bytes>{"name", blank}, {"pax", blankPax}}) {
    SCOPED_TRACE(what);
    const fs::path a = s.tmp.path() / (std::string(what) + ".tar");
    WriteBytes(a, bytes);
    EXPECT_EQ(Shell(s.tmp.path(), "sh -c " + Quote("tar tf " + Quote(a.string()) + " | grep -qx f2.txt")), 0)
        << "GNU tar shows f2.txt";
    const fs::path out = s.tmp.path() / (std::string("out_") + what);
    RunResult r = ExtractWith<TUnTAR>(a, out, "*.*", {}, true);
    EXPECT_FALSE(r.raised);
    EXPECT_EQ(r.codes, std::vector<int>{msg::InvalidFileName}) << CodeList(r);
    EXPECT_TRUE(ReadBytes(out / "f2.txt") == ReadBytes(s.src() / "f2.txt"));
    EXPECT_TRUE(ReadBytes(out / "f0.txt") == ReadBytes(s.src() / "f0.txt"));
    const lister_test::Listing l = lister_test::List(a.string());
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[1].name, "f2.txt");
    EXPECT_EQ(l.errors, std::vector<int>{msg::InvalidFileName});
  }
}

// An intact ARJ volume set tests clean: moving on to the next volume is news, not a failure.
// A volume of another set (same names, other files) does not continue the entry: an error.
TEST(WalkDamage, ArjVolumeSetsTestCleanAndForeignVolumesFail) {
  Sources s;
  WriteBytes(s.src() / "big.bin", NoiseData(150000, 3));
  ASSERT_EQ(Shell(s.src(), "arj a -y -v60k set.arj big.bin"), 0);
  ASSERT_TRUE(fs::exists(s.src() / "set.a01"));
  const std::string probe = std::string(PARCELON_ARCPROBE) + " test ";
  EXPECT_EQ(Shell(s.src(), probe + "set.arj"), 0);
  EXPECT_EQ(Shell(s.src(), std::string(PARCELON_ARCPROBE) + " extract set.arj out"), 0);
  EXPECT_TRUE(ReadBytes(s.src() / "out" / "big.bin") == ReadBytes(s.src() / "big.bin"));

  // The same name from a second run, made a minute later and of other bytes.
  fs::create_directories(s.tmp.path() / "other");
  WriteBytes(s.tmp.path() / "other" / "big.bin", NoiseData(150000, 4));
  fs::last_write_time(s.tmp.path() / "other" / "big.bin", fs::last_write_time(s.src() / "big.bin") + std::chrono::minutes(1));
  ASSERT_EQ(Shell(s.tmp.path() / "other", "arj a -y -v60k set.arj big.bin"), 0);
  fs::copy_file(s.tmp.path() / "other" / "set.a01", s.src() / "set.a01", fs::copy_options::overwrite_existing);
  RunResult r = TestRun<TUnARJ>(s.src() / "set.arj");
  EXPECT_EQ(r.Count("error", msg::BadFileHeader), 1) << CodeList(r);
  EXPECT_EQ(Shell(s.src(), probe + "set.arj"), 1);
}

}  // namespace engine_tests::walk_damage
