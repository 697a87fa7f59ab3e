// The records the one-pass rewrite writes where an archive passes 4 GiB or 65,535 entries. The
// expected bytes are what zip 3.0 wrote for an archive of 4.4 GB (stored entries s0.txt, m1.bin
// and m2.bin of 2.2 GB each, s1.txt, s2.txt) and after `zip -d` of s0.txt and of m1.bin: too
// large to make in a test, so its records stand here as zip wrote them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ziplib/zip_rewrite_directory.h"

namespace {

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  std::string digits;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// s1.txt's central record up to its offset, its name, and its UT and ux extra blocks.
const std::string kHead = "504b0102 1e03 0a00 0000 0000 f328905d 9fa817f8 04000000 04000000 0600";
const std::string kTail = "0000 0000 0000 0000a481";
const std::string kName = "73312e747874";
const std::string kUnixBlocks = "5554 0500 039a1c226b 7578 0b00 0104 00000000 04 00000000";

std::vector<uint8_t> Record(const std::string& extraLength, const std::string& offset, const std::string& zip64) {
  return Hex(kHead + extraLength + kTail + offset + kName + kUnixBlocks + zip64);
}

TEST(ZipRewriteRecords, LocalOffsetsPastFourGiBGoIntoTheZip64FieldAsZipWritesThem) {
  struct Case {
    const char* label;
    std::vector<uint8_t> record;
    uint64_t offset;
    std::vector<uint8_t> expected;
  };
  const std::vector<Case> cases = {
      {"the offset passes 4 GiB: a ZIP64 block after the others (as zip made the archive)",
       Record("1800", "c8000000", ""), 4400000198, Record("2400", "ffffffff", "0100 0800 c6ac420601000000")},
      {"the offset stays past 4 GiB: the ZIP64 value changes (zip -d s0.txt)",
       Record("2400", "ffffffff", "0100 0800 c6ac420601000000"), 4400000128,
       Record("2400", "ffffffff", "0100 0800 80ac420601000000")},
      {"the offset falls below 4 GiB: the record's own field, the ZIP64 block left as it was (zip -d m1.bin)",
       Record("2400", "ffffffff", "0100 0800 c6ac420601000000"), 0x83215686,
       Record("2400", "86562183", "0100 0800 c6ac420601000000")},
      {"a small offset stays small", Record("1800", "c8000000", ""), 0x46, Record("1800", "46000000", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> record = c.record, grown;
    ASSERT_TRUE(ziplib::SetRecordOffset(record.data(), record.size(), c.offset, grown));
    EXPECT_EQ(grown.empty() ? record : grown, c.expected);
    EXPECT_EQ(grown.empty(), c.record.size() == c.expected.size());
  }

  // A file of 5 GB: its sizes in the ZIP64 block, the offset joins them there.
  const std::string sizes = "0100 1000 00f2052a01000000 00f2052a01000000";
  std::vector<uint8_t> large = Hex(kHead + "2c00" + kTail + "00000000" + kName + kUnixBlocks + sizes), grown;
  for (size_t at : {20, 24}) large[at] = large[at + 1] = large[at + 2] = large[at + 3] = 0xFF;
  ASSERT_TRUE(ziplib::SetRecordOffset(large.data(), large.size(), 0x100000000, grown));
  std::vector<uint8_t> expected =
      Hex(kHead + "3400" + kTail + "ffffffff" + kName + kUnixBlocks + "0100 1800 00f2052a01000000 00f2052a01000000 0000000001000000");
  for (size_t at : {20, 24}) expected[at] = expected[at + 1] = expected[at + 2] = expected[at + 3] = 0xFF;
  EXPECT_EQ(grown, expected);

  // An extra field cut inside a block takes no ZIP64 block behind it.
  std::vector<uint8_t> cut = Hex(kHead + "0600" + kTail + "00000000" + kName + "5554 0500 0399");
  EXPECT_FALSE(ziplib::SetRecordOffset(cut.data(), cut.size(), 0x100000000, grown));
}

TEST(ZipRewriteRecords, EndRecordsTakeZip64RecordsOnlyWhereAValueNeedsThem) {
  struct Case {
    const char* label;
    uint64_t count, size, offset;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"directory past 4 GiB (the 4.4 GB archive)", 5, 0x194, 0x10642ad4e,
       "504b0606 2c00000000000000 1e03 2d00 00000000 00000000 0500000000000000 0500000000000000"
       " 9401000000000000 4ead420601000000  504b0607 00000000 e2ae420601000000 01000000"
       " 504b0506 0000 0000 0500 0500 94010000 ffffffff 0000"},
      {"70,001 entries (zip -r of 70,000 files)", 70001, 0x535068, 0x4cbc56,
       "504b0606 2c00000000000000 1e03 2d00 00000000 00000000 7111010000000000 7111010000000000"
       " 6850530000000000 56bc4c0000000000  504b0607 00000000 be0ca00000000000 01000000"
       " 504b0506 0000 0000 ffff ffff 68505300 56bc4c00 0000"},
      {"65,535 entries: saturated, without ZIP64 records (zip -d down to 65,535)", 65535, 0x4dffac, 0x47d732,
       "504b0506 0000 0000 ffff ffff acff4d00 32d74700 0000"},
      {"a small archive", 2, 0xae, 0xac, "504b0506 0000 0000 0200 0200 ae000000 ac000000 0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> out;
    ziplib::AppendEndRecords(out, c.count, c.size, c.offset, {});
    EXPECT_EQ(out, Hex(c.expected));
  }
  std::vector<uint8_t> out;
  ziplib::AppendEndRecords(out, 1, 2, 3, {'h', 'i'});
  EXPECT_EQ(out, Hex("504b0506 0000 0000 0100 0100 02000000 03000000 0200 6869"));
}

}  // namespace
