// The BH header record: every field at its offset, written back byte for byte, and the ways a
// header read ends.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/formats/bh/bh_header.h"
#include "tests/builders/bh_builder.h"

namespace engine_tests::bh_header {

using namespace engine;

namespace {

// Copies the string's characters into a byte vector so a MemorySource can read the built archive.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Every field gets a distinct nonzero value, so a field read from the wrong offset shows up;
// encrypted puts a 12-byte cipher header in front of the data.
testbuild::BhEntry Sample() {
  testbuild::BhEntry e;
  e.name = "DIR\\NOTES.TXT";
  e.data = "packed bytes";
  e.method = 1;
  e.dosDateTime = 0x5A8C6B21;
  e.attributes = 0x21;
  e.versionMadeBy = 0x14;
  e.versionNeeded = 0x0A;
  e.encrypted = true;
  e.originalSize = 0x00012345;
  e.crc = 0xDEADBEEF;
  return e;
}

TEST(BhHeader, FieldsReadAtTheirOffsetsAndWrittenBackUnchanged) {
  const std::vector<uint8_t> a = Bytes(testbuild::BuildBh({Sample()}));
  MemorySource src(a);
  BhHeader h;
  ASSERT_EQ(ReadBhHeader(src, 0, h), BhRead::Ok);
  EXPECT_EQ(h.name, "DIR\\NOTES.TXT");
  EXPECT_EQ(h.nameLength, 13);
  // The header size counts the 37 fixed bytes plus the name: 37 + 13 = 50.
  EXPECT_EQ(h.headerSize, 37 + 13);
  EXPECT_EQ(h.versionMadeBy, 0x14);
  EXPECT_EQ(h.versionNeeded, 0x0A);
  EXPECT_TRUE(h.Encrypted());
  EXPECT_EQ(h.method, kBhMethodFuse);
  EXPECT_EQ(h.dosDateTime, 0x5A8C6B21u);
  EXPECT_EQ(h.DosTime(), 0x6B21);
  EXPECT_EQ(h.packedSize, 12u + 12u);  // the data and the encryption header
  EXPECT_EQ(h.originalSize, 0x12345u);
  EXPECT_EQ(h.crc32, 0xDEADBEEFu);
  EXPECT_EQ(h.attributes, 0x21);
  EXPECT_EQ(h.DataOffset(), 37u + 13u);
  // The next entry starts after the header and the packed bytes: 50 + 24 = 74.
  EXPECT_EQ(h.NextOffset(), 37u + 13u + 24u);

  // Unused bytes survive a read and a write too.
  std::vector<uint8_t> raw(a.begin(), a.begin() + kBhHeaderSize);
  // These bytes get nonzero values, so a byte-for-byte match after parsing and serializing shows
  // that the record keeps them.
  raw[29] = 0xA1, raw[32] = 0xB2, raw[35] = 0xC3, raw[36] = 0xD4;
  ASSERT_TRUE(ParseBhHeader(raw.data(), h));
  uint8_t again[kBhHeaderSize];
  SerializeBhHeader(h, again);
  EXPECT_EQ(0, std::memcmp(again, raw.data(), kBhHeaderSize));
}

TEST(BhHeader, NewHeaderMatchesTheFormat) {
  BhHeader h;
  h.SetName("A.TXT");
  h.method = kBhMethodStored;
  h.dosDateTime = 0x5A8C6B21;
  h.packedSize = h.originalSize = 4;
  h.crc32 = 0x11223344;
  h.attributes = 0x20;
  uint8_t raw[kBhHeaderSize];
  SerializeBhHeader(h, raw);
  testbuild::BhEntry e;
  e.name = "A.TXT";
  e.data = "abcd";
  e.dosDateTime = 0x5A8C6B21;
  e.versionMadeBy = e.versionNeeded = 0;
  e.crc = 0x11223344;
  const std::string built = testbuild::BuildBh({e});
  // Only the 37 fixed bytes are compared; the name that follows them is not.
  EXPECT_EQ(0, std::memcmp(raw, built.data(), kBhHeaderSize));
}

// Each case damages a copy of a good archive and expects one outcome. Bytes 4 and 5 hold the
// header size: 0 is invalid, and 51 instead of 50 is too. Resizing to 42 bytes keeps only 5 of the
// 13 name bytes.
TEST(BhHeader, ReadOutcomes) {
  const std::string good = testbuild::BuildBh({Sample()});
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    BhRead want;
  } cases[] = {
      {"signature", [](std::string& s) { s[2] = 'X'; }, BhRead::NotHeader},
      {"fewer than 37 bytes", [](std::string& s) { s.resize(36); }, BhRead::NotHeader},
      {"header size of 0", [](std::string& s) { s[4] = s[5] = 0; }, BhRead::Invalid},
      {"header size off by one", [](std::string& s) { s[4] = static_cast<char>(s[4] + 1); }, BhRead::Invalid},
      {"name cut", [](std::string& s) { s.resize(37 + 5); }, BhRead::NameCut},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so damage from one case never carries into the next.
    std::string s = good;
    c.damage(s);
    const std::vector<uint8_t> a = Bytes(s);
    MemorySource src(a);
    BhHeader h;
    // The case's label is attached to any failure, so a mismatch names the broken case.
    EXPECT_EQ(ReadBhHeader(src, 0, h), c.want) << c.what;
  }
}

}  // namespace

}  // namespace engine_tests::bh_header
