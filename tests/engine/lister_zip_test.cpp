// ZIP listings against zipinfo, comments, and damaged or hostile central directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "engine/messages.h"
#include "tests/engine/lister_support.h"
#include "tests/engine/peer_listings.h"

namespace engine_tests::lister_zip {

using namespace engine;
using namespace lister_test;

namespace {

// A small archive with entry comments and an archive comment, made by Info-ZIP.
struct CommentedZip {
  TempDir dir;
  std::string zip = dir / "c.zip";
  explicit CommentedZip(const std::string& archiveComment) {
    const std::string d = Quote(dir.path().string());
    WriteFile(dir / "zc", std::vector<char>(archiveComment.begin(), archiveComment.end()));
    Shell("cd " + d + " && printf 'hello\\n' > a.txt && seq 1 2000 > b.txt && printf 'x' > c.txt" +
        " && printf 'first comment\\n\\nthird comment\\n' | zip -q -c c.zip a.txt b.txt c.txt" +
        " && zip -q -z c.zip < zc");
  }
};

}  // namespace

TEST(ListZip, EntryAndArchiveComments) {
  CommentedZip z("Short archive comment.\n");
  Listing l = List(z.zip);
  ASSERT_EQ(l.rows.size(), 3u);
  EXPECT_TRUE(l.errors.empty());
  EXPECT_EQ(l.rows[0].comment, "first comment");
  EXPECT_FALSE(l.rows[1].hasComment);  // an empty line gives no comment
  EXPECT_EQ(l.rows[2].comment, "third comment");
  EXPECT_EQ(l.archiveComment, "Short archive comment.");  // Info-ZIP drops the newline: the comment ends the file

  CommentedZip one("X");
  EXPECT_EQ(List(one.zip).archiveComment, "X");
}

TEST(ListZip, EndRecordLookalikeInComment) {
  // The comment ends with bytes that look like an end record naming no central directory.
  std::string fake = "see PK\x05\x06";
  fake += std::string(12, '\x01') + std::string("\x10\x00\x00\x00", 4) + std::string(2, '\0');
  CommentedZip z(fake);
  Listing l = List(z.zip);
  EXPECT_TRUE(l.errors.empty());
  EXPECT_EQ(l.rows.size(), 3u);
  ASSERT_TRUE(l.archiveComment);
  EXPECT_EQ(l.archiveComment->substr(0, 6), "see PK");
}

TEST(ListZip, EndRecordWithinTheLongestComment) {
  // A comment longer than 32 KB still leaves the end record where it must be.
  CommentedZip z(std::string(40000, 'c'));
  Listing l = List(z.zip);
  EXPECT_TRUE(l.errors.empty());
  EXPECT_EQ(l.rows.size(), 3u);
  ASSERT_TRUE(l.archiveComment);
  EXPECT_EQ(std::count(l.archiveComment->begin(), l.archiveComment->end(), 'c'), 40000);

  // Bytes after the archive put its end record beyond the last 65,557 bytes: no archive.
  auto body = ReadFile(z.zip);
  body.resize(body.size() + 70000, '\0');
  WriteFile(z.dir / "trailing.zip", body);
  Listing far = List(z.dir / "trailing.zip");
  EXPECT_TRUE(far.rows.empty());
  EXPECT_EQ(far.errors, std::vector<int>{msg::HeaderIdError});
  EXPECT_EQ(far.deactivations, 1);
}

TEST(ListZip, ProgramInFront) {
  CommentedZip z("");
  auto body = ReadFile(z.zip);
  std::vector<char> exe(1000, '\0');
  exe[0] = 'M', exe[1] = 'Z', exe[2] = static_cast<char>(0xE8), exe[3] = 1, exe[4] = 2;  // image of 1000 bytes
  exe.insert(exe.end(), body.begin(), body.end());
  WriteFile(z.dir / "sfx.exe", exe);
  Listing l = List(z.dir / "sfx.exe");
  EXPECT_EQ(l.type, TArcType::ZipExe);
  EXPECT_TRUE(l.errors.empty());
  ExpectSameRows(l.rows, List(z.zip).rows, "unadjusted offsets");
}

TEST(ListZip, DamagedCentralDirectory) {
  CommentedZip z("");
  const auto good = ReadFile(z.zip);
  std::string bytes(good.begin(), good.end());
  std::vector<size_t> central;
  for (size_t p = bytes.find("PK\x01\x02"); p != std::string::npos; p = bytes.find("PK\x01\x02", p + 1))
    central.push_back(p);
  ASSERT_EQ(central.size(), 3u);
  const std::string bad = z.dir / "bad.zip";
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    size_t rows;
    std::vector<int> errors;
  } cases[] = {
      // Second header's signature broken: one entry, then the short directory is an error.
      {"signature", central[1] + 3, {0x00}, 1, {msg::BadFileHeader}},
      // First header broken: the end record names no central directory.
      {"first signature", central[0], {0x00}, 0, {msg::HeaderIdError}},
      // A name length running past the end of the file.
      {"name length", central[2] + 28, {0xFF, 0xFF}, 2, {msg::ReadError}},
      // Flags with bits 1 and 2: the superfast deflate sub-type.
      {"flags", central[1] + 8, {0x06, 0x00}, 3, {}},
  };
  for (const auto& c : cases) {
    std::vector<char> b = good;
    for (size_t i = 0; i < c.bytes.size(); ++i) b[c.at + i] = static_cast<char>(c.bytes[i]);
    WriteFile(bad, b);
    Listing l = List(bad);
    EXPECT_EQ(l.rows.size(), c.rows) << c.what;
    EXPECT_EQ(l.errors, c.errors) << c.what;
    EXPECT_EQ(l.deactivations, 1) << c.what;
    if (std::string(c.what) == "flags") {
      EXPECT_EQ(l.rows[1].method, "DeflateS");
    }
  }
}

TEST(ListZip, EveryTruncationIsReported) {
  CommentedZip z("");
  const auto good = ReadFile(z.zip);
  std::vector<size_t> lengths;
  for (size_t len = good.size() - 1; len > 6; len -= 3) lengths.push_back(len);
  ListDamagedCopies(z.dir / "cut.zip", good, Cuts(lengths),
                    [](const Listing& l, const Damage&) { EXPECT_FALSE(l.errors.empty()); });
}

// A file mask that matches nothing lists nothing and reports nothing, whatever
// follows the directory (a comment puts the end record where a next header is looked for).
TEST(ListZip, SpecMatchingNothingIsNoError) {
  CommentedZip z("an archive comment of well over twenty-four bytes");
  Listing l = List(z.zip, "zz*");
  EXPECT_TRUE(l.rows.empty());
  EXPECT_TRUE(l.errors.empty());
}

}  // namespace engine_tests::lister_zip
