#include <gtest/gtest.h>

#include "arc_encoders.h"
#include "engine/crc.h"
#include "engine/formats/arc/unarc.h"
#include "engine/messages.h"
#include "tests/engine/extract_run_support.h"

namespace engine_tests::arc_extract {

using namespace engine;
using namespace extract_support;

namespace {

// Source files whose mix makes `arc a` choose every method it writes: stored (noise),
// packed (noise with long runs), squeezed (skewed letters), crunched (text).
struct ArcSources {
  test_support::TempFolder tmp{"arc_extract"};
  fs::path src = tmp.path() / "src";
  std::vector<std::string> names;

  ArcSources() {
    auto add = [&](const std::string& n, const Bytes& b) {
      WriteBytes(src / n, b);
      names.push_back(n);
    };
    // arc sorts by name: a crunched entry first, as detection wants.
    add("atext.txt", TextData(60000, 1));
    add("noise.bin", NoiseData(3000, 2));
    Bytes runs = NoiseData(3000, 7);
    runs.insert(runs.end(), 2000, 0);
    runs.insert(runs.end(), 300, 'Z');
    add("runs.bin", runs);
    Bytes skew;
    uint32_t s = 3016;
    for (int i = 0; i < 3000; ++i) {
      s = s * 1103515245 + 12345;
      unsigned r = (s >> 16) % 16, x = (s >> 8) % 16;
      skew.push_back(static_cast<uint8_t>('A' + std::min(r, x)));
    }
    add("skew.txt", skew);
    add("one.txt", {'x'});
    add("empty.txt", {});
  }

  std::string List() const {
    std::string l;
    for (const auto& n : names) l += " " + n;
    return l;
  }
};

RunResult Extract(const fs::path& archive, const fs::path& out, const std::string& spec = "*.*",
                  std::function<void(TUnARC&, Recorder&)> setup = {}) {
  // ARC keeps base names only: stored folders change nothing.
  return ExtractWith<TUnARC>(archive, out, spec, setup);
}

// Detection takes an archive as ARC only when its first entry is crunched (8) or squashed (9),
// which the test encoders do not write: a method-8 entry made by arc goes first.
Bytes CrunchedLead(const fs::path& dir) {
  fs::path lead = dir / "lead";
  WriteBytes(lead / "LEAD.DOC", TextData(2000, 5));
  EXPECT_EQ(Shell(lead, "arc a lead.arc LEAD.DOC"), 0);
  Bytes b = ReadBytes(lead / "lead.arc");
  EXPECT_EQ(b.at(1), 8);
  b.resize(b.size() - 2);  // the end mark
  return b;
}

Bytes WithLead(const fs::path& dir, const Bytes& archive) {
  Bytes b = CrunchedLead(dir);
  b.insert(b.end(), archive.begin(), archive.end());
  return b;
}

// An archive written by the test encoders (checked against nomarch and lsar), after the lead.
fs::path EncoderArchive(const fs::path& dir, const std::vector<testenc::ArcEntrySpec>& entries) {
  fs::path p = dir / "enc.arc";
  WriteBytes(p, WithLead(dir, testenc::BuildArc(entries)));
  return p;
}

std::string Methods(const fs::path& dir, const std::string& archive) {
  EXPECT_EQ(Shell(dir, "sh -c " + Quote("nomarch -lv " + archive + " > methods.txt")), 0);
  Bytes b = ReadBytes(dir / "methods.txt");
  return {b.begin(), b.end()};
}

}  // namespace

// Everything arc writes (a: best method per file; aq: squashed) comes out as the source files
// and as nomarch extracts it.
TEST(ArcExtract, PeerArchivesByteIdentical) {
  ArcSources s;
  ASSERT_EQ(Shell(s.src, "arc a ../auto.arc" + s.List()), 0);
  ASSERT_EQ(Shell(s.src, "arc aq ../squashed.arc" + s.List()), 0);
  std::string auto_methods = Methods(s.tmp.path(), "auto.arc");
  for (const char* m : {"(Stored)", "(Packed)", "(Squeezed)", "(Crunched)"})
    EXPECT_NE(auto_methods.find(m), std::string::npos) << m << " missing:\n" << auto_methods;
  EXPECT_NE(Methods(s.tmp.path(), "squashed.arc").find("(Squashed)"), std::string::npos);

  for (const char* name : {"auto.arc", "squashed.arc"}) {
    fs::path out = s.tmp.path() / (std::string(name) + ".out"), peer = s.tmp.path() / (std::string(name) + ".peer");
    fs::create_directories(peer);
    ASSERT_EQ(Shell(peer, "nomarch ../" + std::string(name)), 0);
    RunResult r = Extract(s.tmp.path() / name, out);
    EXPECT_TRUE(r.codes.empty()) << name << " first code " << (r.codes.empty() ? 0 : r.codes[0]) << " "
                                 << (r.events.empty() ? "" : r.events[0].name);
    ExpectSameTree(s.src, out, name);
    ExpectSameTree(peer, out, std::string(name) + " vs nomarch");
  }
}

// Crunched and squashed entries far longer than the decoder's history of decoded bytes (so its
// strings are rebuilt from the table once their last copy has slid out) come back byte for byte.
TEST(ArcExtract, LongLzwEntriesByteIdentical) {
  test_support::TempFolder tmp("arc_long");
  fs::path src = tmp.path() / "src";
  // Word soup, where the packer clears and refills its table over and over; then a sentence
  // of the same words, repeated, that packs ever better, so the last table stays to the end.
  Bytes text = TextData(1500000, 11);
  const std::string sentence = "the header of the crunched volume entry archive\n";
  while (text.size() < 3500000) text.insert(text.end(), sentence.begin(), sentence.end());
  WriteBytes(src / "LONG.TXT", text);
  struct Case {
    std::string command, name, method;
  } cases[] = {{"arc a", "long8.arc", "(Crunched)"}, {"arc aq", "long9.arc", "(Squashed)"}};
  for (const auto& [command, name, method] : cases) {
    ASSERT_EQ(Shell(src, command + " ../" + name + " LONG.TXT"), 0) << name;
    EXPECT_NE(Methods(tmp.path(), name).find(method), std::string::npos) << name;
    fs::path out = tmp.path() / (name + ".out");
    RunResult r = Extract(tmp.path() / name, out);
    EXPECT_TRUE(r.codes.empty()) << name;
    EXPECT_TRUE(ReadBytes(out / "LONG.TXT") == text) << name;
  }
}

// Methods no tool here writes: 1 (short header), 3 alone, 5, 6 and 7.
TEST(ArcExtract, EncoderMethodsByteIdentical) {
  ArcSources s;
  std::vector<testenc::ArcEntrySpec> entries;
  for (uint8_t m : {1, 3, 5, 6, 7})
    for (const auto& n : {std::string("atext.txt"), std::string("runs.bin")})
      entries.push_back({"M" + std::to_string(m) + "_" + n.substr(0, 4), m, ReadBytes(s.src / n)});
  fs::path arc = EncoderArchive(s.tmp.path(), entries);
  fs::path out = s.tmp.path() / "out";
  RunResult r = Extract(arc, out);
  for (const auto& e : r.events) EXPECT_NE(e.kind, "error") << e.name << " " << e.value;
  for (const auto& e : entries) EXPECT_EQ(ReadBytes(out / e.name), e.plain) << e.name;
}

// Up to 10 stray bytes before a header are passed over; the 11th ends the walk with 25138.
TEST(ArcExtract, StrayBytesBeforeAMarker) {
  test_support::TempFolder tmp("arc_stray");
  Bytes one = WithLead(tmp.path(), testenc::BuildArc({{"A.TXT", 2, {'a'}}}));
  one.pop_back(), one.pop_back();  // no end mark yet
  Bytes second = testenc::BuildArc({{"B.TXT", 2, {'b'}}});
  for (int stray : {10, 11}) {
    Bytes arc = one;
    arc.insert(arc.end(), static_cast<size_t>(stray), 'x');
    arc.insert(arc.end(), second.begin(), second.end());
    WriteBytes(tmp.path() / "s.arc", arc);
    fs::path out = tmp.path() / ("out" + std::to_string(stray));
    RunResult r = Extract(tmp.path() / "s.arc", out);
    EXPECT_TRUE(fs::exists(out / "A.TXT"));
    EXPECT_EQ(fs::exists(out / "B.TXT"), stray == 10) << stray;
    EXPECT_EQ(r.codes, stray == 10 ? std::vector<int>{} : std::vector<int>{msg::InvalidArchive}) << stray;
  }
}

// One entry's failure ends that entry only: a first byte that is not 12 (method 8), a CRC
// mismatch, an unknown method; the entry's 26900 follows its error and the next entry comes out.
TEST(ArcExtract, FailedEntriesDoNotEndTheWalk) {
  test_support::TempFolder tmp("arc_fail");
  ArcSources s;
  // A real method-8 entry, its leading byte changed.
  ASSERT_EQ(Shell(s.src, "arc a ../lzw.arc atext.txt"), 0);
  Bytes lzw = ReadBytes(s.tmp.path() / "lzw.arc");
  ASSERT_EQ(lzw[1], 8);
  lzw[29] = 11;
  lzw.resize(lzw.size() - 2);
  lzw = WithLead(tmp.path(), lzw);
  Bytes crc = testenc::BuildArc({{"CRC.TXT", 2, {'c', 'r', 'c'}}});
  crc[23] ^= 0xFF;
  crc.resize(crc.size() - 2);
  Bytes unknown = testenc::BuildArc({{"M12.TXT", 2, {'?'}}});
  unknown[1] = 12;
  unknown.resize(unknown.size() - 2);
  Bytes good = testenc::BuildArc({{"GOOD.TXT", 2, {'o', 'k'}}});
  Bytes arc;
  for (const Bytes* b : {&lzw, &crc, &unknown, &good}) arc.insert(arc.end(), b->begin(), b->end());
  WriteBytes(tmp.path() / "f.arc", arc);
  fs::path out = tmp.path() / "out";
  WriteBytes(out / "CRC.TXT", {'o', 'l', 'd'});  // a failed entry leaves an existing file alone
  RunResult r = Extract(tmp.path() / "f.arc", out);
  EXPECT_EQ(r.codes, (std::vector<int>{msg::IncorrectBits, msg::SkippedFile, msg::CrcFailed, msg::SkippedFile,
                                       msg::UnsupportedMethod}));
  EXPECT_EQ(ReadBytes(out / "GOOD.TXT"), (Bytes{'o', 'k'}));
  EXPECT_EQ(ReadBytes(out / "CRC.TXT"), (Bytes{'o', 'l', 'd'}));
  EXPECT_FALSE(fs::exists(out / "atext.txt"));
  EXPECT_FALSE(fs::exists(out / "M12.TXT"));
}

// OnBegin comes first with record number 0; OnFileExists only for an existing file; a refusal
// gives 26900; an entry not matching the file spec gives 26900 and later ones still come out.
TEST(ArcExtract, EventsAndFileSpec) {
  test_support::TempFolder tmp("arc_events");
  fs::path arc = EncoderArchive(tmp.path(), {{"SKIP.DAT", 2, {'1'}}, {"A.TXT", 2, {'2'}}, {"B.TXT", 2, {'3'}},
                                             {"C.TXT", 2, {'4'}}});
  fs::path out = tmp.path() / "out";
  WriteBytes(out / "B.TXT", {'o'});
  RunResult r = Extract(arc, out, "*.TXT", [](TUnARC&, Recorder& rec) {
    rec.refuse = [](const std::string& fn) { return fn.find("C.TXT") != std::string::npos; };
  });
  std::vector<std::string> seen;
  for (const auto& e : r.events) seen.push_back(e.kind + ":" + fs::path(e.name).filename().string() + ":" + std::to_string(e.value));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "error:LEAD.DOC:26900", "error:SKIP.DAT:26900", "begin:A.TXT:0", "end:A.TXT:1", "begin:B.TXT:1", "exists:B.TXT:0",
                      "end:B.TXT:1", "begin:C.TXT:2", "error:C.TXT:26900", "error:C.TXT:26900"}));
  EXPECT_EQ(ReadBytes(out / "B.TXT"), Bytes{'3'});
  EXPECT_FALSE(fs::exists(out / "C.TXT"));
  EXPECT_FALSE(fs::exists(out / "SKIP.DAT"));
}

// Hostile names stay inside the target; "." and ".." name nothing; sizes only move forward; a
// cut archive ends with 25138 after the damaged entry's CRC failure.
TEST(ArcExtract, HostileArchives) {
  test_support::TempFolder tmp("arc_hostile");
  fs::path out = tmp.path() / "a" / "out";
  fs::path arc = EncoderArchive(tmp.path(), {{"..", 2, {'1'}}, {".", 2, {'2'}}, {"..\\UP.TXT", 2, {'3'}},
                                             {"/ROOT.TXT", 2, {'4'}}});
  RunResult r = Extract(arc, out);
  EXPECT_EQ(r.codes, (std::vector<int>{msg::InvalidFileName, msg::InvalidFileName}));
  EXPECT_TRUE(fs::exists(out / "UP.TXT"));
  EXPECT_TRUE(fs::exists(out / "ROOT.TXT"));
  EXPECT_FALSE(fs::exists(tmp.path() / "a" / "UP.TXT"));

  // A packed size of 0xFFFFFFF0 cannot send the walk backwards (a signed reading would).
  Bytes loop = testenc::BuildArc({{"L.TXT", 2, {'l'}}});
  loop[15] = 0xF0, loop[16] = 0xFF, loop[17] = 0xFF, loop[18] = 0xFF;
  loop = WithLead(tmp.path(), loop);
  WriteBytes(tmp.path() / "loop.arc", loop);
  r = Extract(tmp.path() / "loop.arc", tmp.path() / "loop");
  EXPECT_EQ(r.codes, (std::vector<int>{msg::InvalidArchive}));

  Bytes cut = WithLead(tmp.path(), testenc::BuildArc({{"T.TXT", 5, TextData(5000, 4)}}));
  cut.resize(cut.size() / 2);
  WriteBytes(tmp.path() / "cut.arc", cut);
  r = Extract(tmp.path() / "cut.arc", tmp.path() / "cut");
  EXPECT_EQ(r.codes, (std::vector<int>{msg::CrcFailed, msg::SkippedFile, msg::InvalidArchive}));
  EXPECT_FALSE(fs::exists(tmp.path() / "cut" / "T.TXT"));
}

// arc's garbled entries read as damaged data: each fails its check, none ends the run.
TEST(ArcExtract, GarbledEntriesFailTheirChecks) {
  ArcSources s;
  ASSERT_EQ(Shell(s.src, "arc aqgsecret ../g.arc atext.txt runs.bin skew.txt one.txt"), 0);
  RunResult r = Extract(s.tmp.path() / "g.arc", s.tmp.path() / "out");
  int ends = 0;
  for (const auto& e : r.events)
    if (e.kind == "end") {
      ++ends;
      EXPECT_EQ(e.value, 0) << e.name;
    }
  EXPECT_EQ(ends, 4);
}

// PAK archives (first entry method 10 or 11) are for the lister only.
TEST(ArcExtract, PakRefused) {
  test_support::TempFolder tmp("arc_pak");
  Bytes pak = testenc::BuildArc({{"P.TXT", 2, {'p'}}});
  pak[1] = 10;
  WriteBytes(tmp.path() / "p.pak", pak);
  TUnARC x;
  x.SetArchiveFile((tmp.path() / "p.pak").string());
  EXPECT_EQ(x.ArcType, TArcType::NA);  // the type check let go of it
  RunResult r = Extract(tmp.path() / "p.pak", tmp.path() / "out");
  EXPECT_EQ(r.codes, (std::vector<int>{msg::InvalidFileName}));
}

}  // namespace engine_tests::arc_extract
