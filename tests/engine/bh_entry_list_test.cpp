// The BH writer's entry walk (how Parcelpeek re-reads a BH archive) over archives our writer
// made and hand-made ones.
#include "engine/formats/bh/blak_hole.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/core/date_time.h"
#include "tests/builders/bh_builder.h"
#include "tests/builders/temp_folder.h"

namespace engine_tests::bh_entry_list {

namespace {

using testbuild::BhEntry;

// The temporary ofstream is destroyed at the end of the statement, which flushes and closes it.
// The file is therefore complete on disk before the archive code opens it.
void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Holds one entry's properties, copied out of the TBlakHole object while OnRead runs for that
// entry.
struct Row {
  std::string name, method;
  uint32_t packed, unpacked, crc;
  uint8_t ratio, code, madeBy, needed;
  uint16_t attr;
  engine::TDateTime date;
};

// Keeps the rows in the order OnRead fired, and every code OnError reported during the same walk.
struct Listing {
  std::vector<Row> rows;
  std::vector<int> codes;
};

// OnError is always hooked, so codes are collected even without OnRead. With withHandler false,
// the walk runs with no OnRead at all, which is the case that yields NoOnGetFiles.
Listing List(engine::TBlakHole& bh, bool withHandler = true) {
  Listing out;
  bh.OnError = [&](engine::TAwkMain*, const std::string&, const std::string&, int code) {
    out.codes.push_back(code);
  };
  if (withHandler)
    bh.OnRead = [&](engine::TAwkMain*, int n) {
      // The callback number is 1-based and counts entries reported so far. On the first call no
      // rows exist yet, so n must be 1.
      EXPECT_EQ(n, static_cast<int>(out.rows.size()) + 1);
      out.rows.push_back({bh.FileName, bh.MethodName, bh.PackedSize, bh.UnpackedSize, bh.CRC, bh.Ratio,
                          bh.MethodCode, bh.VersionMadeBy, bh.VersionNeeded, bh.ExternalAttr, bh.FileDate});
    };
  bh.ListArchive();
  return out;
}

// A fresh object per call means no DefaultDir or StoreDirs setting carries over from an earlier
// run. The getter is checked to return the path unchanged.
Listing ListFile(const std::string& path, bool withHandler = true) {
  engine::TBlakHole bh;
  bh.SetArchiveFile(path);
  EXPECT_EQ(bh.GetArchiveFile(), path);
  return List(bh, withHandler);
}

TEST(BhEntryLister, EntriesWrittenByTheWriter) {
  test_support::TempFolder dir("bhlist");
  std::string text;
  while (text.size() < 20000) text += "the entry lister reads what the writer wrote. ";
  WriteFile(dir / "text.txt", text);
  std::string noise(3000, '\0');
  uint32_t x = 7;
  // A linear congruential sequence keeps bits 16 to 23 of each state as the byte. These bytes do
  // not shrink, so the entry is expected Stored with packed equal to 3000.
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
  WriteFile(dir / "noise.bin", noise);
  engine::TBlakHole bh;
  bh.SetArchiveFile(dir / "out.bh");
  bh.SetDefaultDir(dir.path().string());
  bh.FileSpec = {"*.*"};
  // Packs every file matching *.* below DefaultDir into out.bh. The listing below expects
  // noise.bin before text.txt.
  bh.ProcessArchive();
  bh.SetArchiveFile(dir / "out.bh");
  Listing l = List(bh);
  EXPECT_TRUE(l.codes.empty());
  ASSERT_EQ(l.rows.size(), 2u);
  EXPECT_EQ(l.rows[0].name, "noise.bin");
  EXPECT_EQ(l.rows[0].method, "Stored");
  EXPECT_EQ(l.rows[0].ratio, 0);
  EXPECT_EQ(l.rows[0].packed, 3000u);
  EXPECT_EQ(l.rows[1].name, "text.txt");
  EXPECT_EQ(l.rows[1].method, "Fused");
  EXPECT_EQ(l.rows[1].code, 1);
  EXPECT_EQ(l.rows[1].unpacked, text.size());
  EXPECT_GT(l.rows[1].ratio, 80);
  EXPECT_EQ(l.rows[1].attr, 0x20);
  EXPECT_GT(l.rows[1].date, 0);
}

TEST(BhEntryLister, FieldsMethodsRatiosAndDates) {
  test_support::TempFolder dir("bhlist");
  std::vector<BhEntry> entries(6);
  const char* names[] = {"a", "b", "c", "d", "e", "f"};
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].name = names[i];
    entries[i].dosDateTime = 0x586F528F;
  }
  entries[0].method = 2;
  entries[0].data = std::string(400, 'p');
  entries[0].originalSize = 1000;  // 60 percent saved
  entries[1].method = 3;
  entries[1].data = std::string(999, 'q');
  entries[1].originalSize = 1000;  // 0.1 rounds to 0, shown as 1
  entries[2].method = 9;
  entries[2].dosDateTime = 0;  // no date: none is shown, not the previous entry's
  // With an original size of 0 and 10 packed bytes, the expected ratio is 0 (row 3), not a
  // division by zero.
  entries[3].method = 1;
  entries[3].data = std::string(10, 'r');
  entries[3].originalSize = 0;
  // Method is left at the builder's default, which the listing names Stored.
  entries[4].data = "same";
  // These values are only passed through, and are checked as read back at the end of the test.
  entries[5].crc = 0x12345678;
  entries[5].versionMadeBy = 0x20;
  entries[5].versionNeeded = 0x15;
  entries[5].attributes = 0x21;
  WriteFile(dir / "hand.bh", testbuild::BuildBh(entries));
  Listing l = ListFile(dir / "hand.bh");
  EXPECT_TRUE(l.codes.empty());
  ASSERT_EQ(l.rows.size(), 6u);
  const struct {
    const char* method;
    uint8_t ratio;
  } expected[] = {{"Inflated", 60}, {"Ionized", 1}, {"Unknown", 0}, {"Fused", 0}, {"Stored", 0}, {"Stored", 0}};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(l.rows[i].method, expected[i].method);
    EXPECT_EQ(l.rows[i].ratio, expected[i].ratio);
  }
  EXPECT_EQ(l.rows[0].date, engine::DosToDateTime(0x586F528F));
  EXPECT_EQ(l.rows[2].date, 0);
  EXPECT_EQ(l.rows[5].crc, 0x12345678u);
  EXPECT_EQ(l.rows[5].madeBy, 0x20);
  EXPECT_EQ(l.rows[5].needed, 0x15);
  EXPECT_EQ(l.rows[5].attr, 0x21);
}

TEST(BhEntryLister, NamesStayInsideTheSearchFolder) {
  test_support::TempFolder dir("bhlist");
  std::vector<BhEntry> entries;
  // Drive letters, leading backslashes and ".." parts are dropped rather than resolved, so
  // "a/../../b.txt" becomes "a/b.txt". The name ".." alone leaves nothing and is not listed, so
  // six names give five rows.
  for (const char* n : {"..\\..\\etc\\passwd", "C:\\abs\\x.txt", "\\root\\y.txt", "a/../../b.txt", "..", "ok.txt"})
  {
    BhEntry e;
    e.name = n;
    e.data = "d";
    entries.push_back(e);
  }
  WriteFile(dir / "names.bh", testbuild::BuildBh(entries));
  Listing l = ListFile(dir / "names.bh");
  std::vector<std::string> names;
  for (const Row& r : l.rows) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"etc/passwd", "abs/x.txt", "root/y.txt", "a/b.txt", "ok.txt"}));

  // With StoreDirs the names go below the folder searched last.
  engine::TBlakHole bh;
  bh.SetDefaultDir(dir.path().string());
  bh.SetArchiveFile(dir / "none.bh");
  bh.FileSpec = {"*.none"};
  bh.ProcessArchive();  // searches DefaultDir, finds nothing
  bh.StoreDirs = true;
  bh.SetArchiveFile(dir / "names.bh");
  l = List(bh);
  ASSERT_EQ(l.rows.size(), 5u);
  // The cleaned name is joined to the searched folder with a forward slash.
  EXPECT_EQ(l.rows[0].name, dir.path().string() + "/etc/passwd");
}

TEST(BhEntryLister, WalkEndsAndFailures) {
  test_support::TempFolder dir("bhlist");
  std::vector<BhEntry> two(2);
  two[0].name = "one.txt";
  two[0].data = "1111";
  two[1].name = "two.txt";
  two[1].data = "22";
  const std::string archive = testbuild::BuildBh(two);
  // Behind a program part, from the archive start.
  std::string stub(600, '\x90');
  stub[0] = 'M';
  stub[1] = 'Z';
  // MZ bytes 2 to 3 give the bytes in the last page (600 % 512 = 88), and bytes 4 to 5 give the
  // page count (2). So 512 + 88 = 600 is the stub length, and the archive starts right after it.
  stub[2] = 600 % 512;
  stub[4] = 2;
  stub[3] = stub[5] = 0;
  WriteFile(dir / "sfx.exe", stub + archive);
  EXPECT_EQ(ListFile(dir / "sfx.exe").rows.size(), 2u);

  // A header whose size field disagrees is passed over with its data (its name is not read);
  // the trailer ends the walk.
  std::string bad = testbuild::BuildBh({BhEntry(), two[1]});
  // Bytes 4 and 5 of a header hold its size. A low byte of 38 no longer matches the first header,
  // so that entry and its data are skipped and only two.txt is listed.
  bad[4] = 38;
  WriteFile(dir / "bad.bh", bad);
  Listing l = ListFile(dir / "bad.bh");
  ASSERT_EQ(l.rows.size(), 1u);
  EXPECT_EQ(l.rows[0].name, "two.txt");

  // No handler: 25170 at the first entry, nothing listed.
  l = ListFile(dir / "bad.bh", false);
  EXPECT_EQ(l.codes, std::vector<int>{engine::msg::NoOnGetFiles});

  // A name cut short raises 25135 after reporting it.
  WriteFile(dir / "cut.bh", archive.substr(0, 37 + 3));
  engine::TBlakHole bh;
  bh.SetArchiveFile(dir / "cut.bh");
  bh.OnRead = [](engine::TAwkMain*, int) {};
  std::vector<int> codes;
  bh.OnError = [&](engine::TAwkMain*, const std::string&, const std::string&, int c) { codes.push_back(c); };
  EXPECT_THROW(bh.ListArchive(), engine::E_RAISE);
  EXPECT_EQ(codes, std::vector<int>{engine::msg::ReadError});

  // An archive that is gone: a warning, no exception.
  std::filesystem::remove(dir / "cut.bh");
  codes.clear();
  // The same object is reused, so the handlers installed above still receive the code.
  bh.ListArchive();
  EXPECT_EQ(codes, std::vector<int>{engine::msg::ReadError});
}

}  // namespace

}  // namespace engine_tests::bh_entry_list
