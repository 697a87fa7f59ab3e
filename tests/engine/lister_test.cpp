// The lister's common walk: events, totals, ratio, method names, errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <tuple>

#include "engine/messages.h"
#include "tests/engine/lister_support.h"

namespace engine_tests::lister {

using namespace engine;
using namespace lister_test;

namespace {

// Three small files zipped by Info-ZIP in a fresh folder.
struct ThreeFileZip {
  // Declared before zip, so it is built first: zip's initializer joins dir's path with the name.
  TempDir dir;
  std::string zip = dir / "three.zip";
  ThreeFileZip() {
    // zip stores the files in the order given, so they become entries 1, 2 and 3; the 3-byte c.dat
    // does not shrink and is stored, which the arcprobe test below relies on.
    Shell("cd " + Quote(dir.path().string()) +
        " && printf 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' > a.txt && seq 1 500 > b.txt && printf xyz > c.dat"
        " && zip -q three.zip a.txt b.txt c.dat");
  }
};

}  // namespace

TEST(ArcLister, CalcRatio) {
  struct Case {
    int64_t packed, unpacked;
    int ratio;
  } cases[] = {
      {40, 100, 60}, {995, 1000, 1}, {1000, 1000, 0}, {1500, 1000, 0}, {0, 0, 0},  {0, 100, 0},
      {1, 3, 67},    {1, 8, 88},     {3, 8, 62},       {1, 1000000, 100}, {5, 0, 0},
  };
  // One lister serves every case: each CalcRatio call overwrites Ratio, PackedSize and
  // UnpackedSize.
  TArcLister L;
  // The table fixes the edges: 40 packed of 100 gives 60, packed at or above unpacked gives 0,
  // zero unpacked gives 0, and 1 of 1,000,000 gives 100.
  for (const auto& c : cases) {
    L.CalcRatio(c.packed, c.unpacked);
    EXPECT_EQ(L.Ratio, c.ratio) << c.packed << "/" << c.unpacked;
    EXPECT_EQ(L.PackedSize, c.packed);
    EXPECT_EQ(L.UnpackedSize, c.unpacked);
  }
}

TEST(ArcLister, MethodNames) {
  struct Case {
    TArcType type;
    int code;
    uint8_t deflateOption;
    const char* name;
  } cases[] = {
      {TArcType::ZIP, 0, 0, "Stored"},        {TArcType::ZIP, 8, 0, "DeflateN"},
      {TArcType::ZipExe, 8, 6, "DeflateS"},   {TArcType::Zip250, 8, 4, "DeflateF"},
      {TArcType::ZIP, 8, 2, "DeflateX"},      {TArcType::ZIP, 5, 0, "Reduce-4"},
      {TArcType::ZIP, 9, 0, "Unknown"},       {TArcType::ARJ, 2, 0, "2nd Most"},
      {TArcType::ArcExe, 1, 0, "Stored"},     {TArcType::ARC, 5, 0, "crunched"},
      {TArcType::ARC, 8, 0, "Crunched"},      {TArcType::ARC, 13, 0, "Unknown"},
      {TArcType::PAK, 9, 0, "VARIBLE"},       {TArcType::PakExe, 11, 0, "Distill"},
      {TArcType::GZip, 8, 0, "Deflate"},      {TArcType::GZip, 5, 0, "Unknown"},
      {TArcType::HA, 5, 0, "Unknown"},        {TArcType::HA, 14, 0, "Dir"},
      {TArcType::LZH, '5', 0, "Frozen-5"},    {TArcType::LHA, '0', 0, "Stored"},
      {TArcType::LzhExe, 5, 0, "Unknown"},    {TArcType::RAR, '3', 0, "Normal"},
      {TArcType::CAB, 5490, 0, "LZX"},        {TArcType::CAB, 1, 0, "MSZIP"},
      {TArcType::ZOO, 2, 0, "Greatest"},      {TArcType::TAR, 0, 0, "Stored"},
      {TArcType::BHExe, 2, 0, "Ionized"},     {TArcType::Unknown, 0, 0, "Unknown"},
      {TArcType::FileError, 0, 0, "Unknown"},
  };
  TArcLister L;
  for (const auto& c : cases) {
    // DeflateOption only changes the ZIP family's code 8 in these cases: options 0, 6, 4 and 2
    // give DeflateN, DeflateS, DeflateF and DeflateX.
    L.ArcType = c.type;
    L.DeflateOption = c.deflateOption;
    // LZH, LHA and RAR codes are given as digit characters such as '5', and the 5490 of CAB still
    // fits the uint16_t cast.
    EXPECT_EQ(L.GetMethodName(static_cast<uint16_t>(c.code)), c.name)
        << ArcTypeName(c.type) << " " << c.code;
  }
}

TEST(ArcLister, FileSpecSelectsEntriesAndTotals) {
  ThreeFileZip z;
  Listing all = List(z.zip);
  ASSERT_EQ(all.rows.size(), 3u);
  Listing txt = List(z.zip, "*.txt");
  ASSERT_EQ(txt.rows.size(), 2u);
  // Entry numbers count every entry in the archive, so leaving out c.dat keeps 1 and 2.
  EXPECT_EQ(txt.filenums, (std::vector<int>{1, 2}));
  EXPECT_EQ(txt.rows[0].name, "a.txt");
  EXPECT_EQ(txt.rows[1].name, "b.txt");
  EXPECT_EQ(txt.totalsCount, 2);
  // The totals add up only the entries the mask selects.
  EXPECT_EQ(txt.totalPacked, all.rows[0].packed + all.rows[1].packed);
  EXPECT_EQ(txt.totalUnpacked, all.rows[0].unpacked + all.rows[1].unpacked);
  EXPECT_TRUE(txt.errors.empty());
  // A filtered walk still activates and deactivates exactly once.
  EXPECT_EQ(txt.activations, 1);
  EXPECT_EQ(txt.deactivations, 1);
}

TEST(ArcLister, EventOrderAroundEachEntry) {
  ThreeFileZip z;
  std::string trace;
  TArcLister L;
  L.OnReadBegin = [&](TAwkMain*) { trace += "b"; };
  L.OnRead = [&](TAwkMain*, int n) { trace += std::to_string(n); };
  L.OnReadEnd = [&](TAwkMain*) { trace += "e"; };
  L.OnTotals = [&](TAwkMain*, int n) { trace += "t" + std::to_string(n); };
  L.OnActivate = [&](TAwkMain*) { trace += "A"; };
  L.OnDeactivate = [&](TAwkMain*) { trace += "D"; };
  L.SetArchiveFile(z.zip);
  L.ListArchive();
  // Activate, then begin, the entry number and end for each entry, then totals with the count of
  // 3, then deactivate.
  EXPECT_EQ(trace, "Ab1eb2eb3et3D");
  // The walk leaves the positions at 0: a further walk needs ArchiveFile set again.
  EXPECT_EQ(L.ArchiveStart, 0);
  EXPECT_EQ(L.HeaderPos, 0);
}

TEST(ArcLister, RefusalsBeforeOpening) {
  TempDir dir;
  std::string text = dir / "plain.txt";
  // 100 bytes of 'x' carry no archive signature.
  WriteFile(text, std::vector<char>(100, 'x'));
  Listing unknown = List(text);
  EXPECT_EQ(unknown.errors, std::vector<int>{msg::UnknownFileType});
  // Refused before opening, so neither activate nor deactivate fires.
  EXPECT_EQ(unknown.activations + unknown.deactivations, 0);

  ThreeFileZip z;
  TArcLister L;
  std::vector<int> errors;
  // Without an OnRead handler the walk reports NoOnRead through OnError rather than throwing.
  L.OnError = [&](TAwkMain*, const std::string&, const std::string&, int id) { errors.push_back(id); };
  L.SetArchiveFile(z.zip);
  EXPECT_NO_THROW(L.ListArchive());
  EXPECT_EQ(errors, std::vector<int>{msg::NoOnRead});

  // No file at all: nothing happens.
  Listing none = List(dir / "missing.zip");
  // A missing archive is passed over silently: no error and no events.
  EXPECT_TRUE(none.errors.empty());
  EXPECT_EQ(none.activations + none.deactivations, 0);
}

TEST(ArcLister, StoredNamesAsText) {
  TArcLister L;
  struct Case {
    std::string stored, shown;
  } cases[] = {
      {"dir/file.txt", "dir\\file.txt"},
      {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},           // UTF-8 stays
      {"\x80\x94\xe1.txt", "\xc3\x87\xc3\xb6\xc3\x9f.txt"},  // code page 437
      {"bad\xc3", "bad\xe2\x94\x9c"},                    // a cut UTF-8 sequence is not UTF-8
  };
  for (const auto& c : cases) {
    // Forward slashes become backslashes. Valid UTF-8 is kept as it is, while a name that is not
    // valid UTF-8 is converted as a whole, so even the lone trailing 0xC3 turns into a three-byte
    // character.
    L.SetEntryName(c.stored);
    EXPECT_EQ(L.FileName, c.shown);
  }
}

TEST(ArcprobeList, ExitStatusAndMessages) {
  UseUtc();
  ThreeFileZip z;
  const std::string out = z.dir / "out.txt", err = z.dir / "err.txt";
  auto run = [&](const std::string& archive) {
    // std::system yields only a status, so standard output and standard error go to files that are
    // read back afterwards.
    int rc = std::system((std::string(PARCELON_ARCPROBE) + " list " + Quote(archive) + " >" + Quote(out) + " 2>" +
                          Quote(err))
                             .c_str());
    auto o = ReadFile(out), e = ReadFile(err);
    // WEXITSTATUS takes the exit code out of the wait status that system returns.
    return std::make_tuple(WEXITSTATUS(rc), std::string(o.begin(), o.end()), std::string(e.begin(), e.end()));
  };
  auto [rc, text, messages] = run(z.zip);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(messages, "");
  // name, unpacked, packed, method, CRC (that of "xyz", as gzip computes it), date
  EXPECT_NE(text.find("c.dat\t3\t3\tStored\t" + std::string("eb8eba67") + "\t"), std::string::npos) << text;

  // A cut archive fails with the message and its id.
  auto bytes = ReadFile(z.zip);
  // Dropping the last 30 bytes cuts into the end record, so the listing fails before any row is
  // printed.
  bytes.resize(bytes.size() - 30);
  WriteFile(z.dir / "cut.zip", bytes);
  auto [rc2, text2, messages2] = run(z.dir / "cut.zip");
  EXPECT_EQ(rc2, 1);
  // A failed listing writes nothing to standard output. Only the message, carrying the archive
  // path and the message id, reaches standard error.
  EXPECT_EQ(text2, "");
  EXPECT_EQ(messages2, "arcprobe: " + (z.dir / "cut.zip") + ": Header ID error (25137)\n");
}

}  // namespace engine_tests::lister
