// What decoding leaves at the output's name: nothing until the decoded file is complete, never
// a write through a link that stands there, and parts that are out of place fail the decode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "tests/encoder/encoder_test_support.h"

namespace encoder::test {
namespace {

int ActionResult(TNetCode& code, int action) {
  try {
    code.SetAction(action);
    return 0;
  } catch (const ENetCode& e) {
    return std::atoi(e.what());
  }
}

// Encodes `data` as UU parts of at most about 1000 bytes under dir/name?; the part names.
std::vector<std::string> UUParts(const TempDir& dir, const std::string& name, const std::string& data) {
  WriteFile(dir / name, data);
  TNetCode code;
  code.Overwrite = true;
  code.MaxFileSize = 1000;
  code.EncodedData = {dir / (name + "?")};
  code.SetDecodedData(dir / name);
  code.SetAction(ntcEncodeToFile);
  return code.EncodedData;
}

int DecodeInto(const std::vector<std::string>& parts, const std::string& target) {
  TNetCode code;
  code.Overwrite = true;
  code.EncodedData = parts;
  code.SetDecodedData(target);
  return ActionResult(code, ntcDecodeToFile);
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// codeprobe's decoder wrote through a link at the output name (to a file outside the output
// folder) and truncated an existing file before decoding, leaving a partial file when a part
// was missing. Now the link is replaced, the outside file untouched, and a failed decode leaves
// the old file as it was.
TEST(DecodeOutput, ThroughNoLinkAndNothingPartial) {
  TempDir dir;
  const std::string data = RandomBytes(5000, 7);
  const std::vector<std::string> parts = UUParts(dir, "doc.bin", data);
  ASSERT_GE(parts.size(), 3u);
  fs::create_directories(dir.path() / "out");
  fs::create_directories(dir.path() / "elsewhere");
  WriteFile(dir / "elsewhere/victim", "outside");
  fs::create_symlink(dir / "elsewhere/victim", dir.path() / "out" / "doc.bin");

  const std::string probe = PARCELON_CODEPROBE;
  Shell(probe + " decode " + Quote(parts[0]) + " " + Quote(dir / "out") + " >/dev/null");
  EXPECT_EQ(ReadFile(dir / "elsewhere/victim"), "outside");
  EXPECT_FALSE(fs::is_symlink(dir.path() / "out" / "doc.bin"));
  EXPECT_TRUE(ReadFile(dir / "out/doc.bin") == data);

  // A part goes missing: the decode fails and the earlier file is still whole.
  fs::remove(parts[2]);
  EXPECT_EQ(DecodeInto({dir / "doc.bin?"}, dir / "out/doc.bin"), ncShortFile);
  EXPECT_TRUE(ReadFile(dir / "out/doc.bin") == data);
  EXPECT_EQ(DecodeInto({dir / "doc.bin?"}, dir / "out/fresh.bin"), ncShortFile);
  EXPECT_EQ(FilesIn(dir.path() / "out"), std::vector<std::string>{"doc.bin"});
  // Base64 into a link: replaced, not followed.
  fs::create_symlink(dir / "elsewhere/victim", dir.path() / "out" / "b64");
  WriteFile(dir / "x.b64", "YWJj\r\n");
  TNetCode b64;
  b64.Overwrite = true;
  b64.SetFormat(fmtBASE64);
  b64.EncodedData = {dir / "x.b64"};
  b64.SetDecodedData(dir / "out/b64");
  EXPECT_EQ(ActionResult(b64, ntcDecodeToFile), 0);
  EXPECT_EQ(ReadFile(dir / "elsewhere/victim"), "outside");
  EXPECT_EQ(ReadFile(dir / "out/b64"), "abc");
}

// The "Part N of M" markers this encoder writes were passed over unchecked, so swapped or
// repeated part files decoded to a wrong file with success. A marker's number must be the part
// being read and its total the first part's; files without markers decode as before.
TEST(DecodeOutput, UUPartMarkersMustFitTheSeries) {
  TempDir dir;
  const std::string data = RandomBytes(5000, 8);
  const std::vector<std::string> parts = UUParts(dir, "doc.bin", data);
  ASSERT_GE(parts.size(), 4u);
  EXPECT_EQ(DecodeInto(parts, dir / "whole.bin"), 0);
  EXPECT_TRUE(ReadFile(dir / "whole.bin") == data);

  struct Row {
    const char* what;
    std::vector<std::string> order;
  };
  std::vector<std::string> swapped = parts, repeated = parts;
  std::swap(swapped[1], swapped[2]);
  repeated[2] = repeated[1];
  for (const Row& row : {Row{"swapped", swapped}, Row{"repeated", repeated}}) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(DecodeInto(row.order, dir / (std::string(row.what) + ".bin")), ncShortFile);
    EXPECT_FALSE(fs::exists(dir / (std::string(row.what) + ".bin")));
  }
  // A total that differs from the first part's.
  std::string second = ReadFile(parts[1]);
  const std::string total = " of " + std::to_string(parts.size()) + " ";
  second.replace(second.find(total), total.size(), " of 99 ");
  WriteFile(dir / "other1", second);
  std::vector<std::string> foreign = parts;
  foreign[1] = dir / "other1";
  EXPECT_EQ(DecodeInto(foreign, dir / "foreign.bin"), ncShortFile);

  // All parts joined in one file read as one text; markers stripped decode as they are.
  std::string joined, bare;
  for (const std::string& p : parts) joined += ReadFile(p);
  std::istringstream lines(joined);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("----", 0) != 0) bare += line + "\n";
  WriteFile(dir / "joined.uue", joined);
  WriteFile(dir / "bare.uue", bare);
  EXPECT_EQ(DecodeInto({dir / "joined.uue"}, dir / "joined.bin"), 0);
  EXPECT_TRUE(ReadFile(dir / "joined.bin") == data);
  EXPECT_EQ(DecodeInto({dir / "bare.uue"}, dir / "bare.bin"), 0);
  EXPECT_TRUE(ReadFile(dir / "bare.bin") == data);
}

}  // namespace encoder::test
