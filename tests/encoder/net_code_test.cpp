// The component: its actions, result codes, file names and progress.
#include <sys/stat.h>

#include "encoder/formats/format_routines.h"
#include "encoder_test_support.h"

namespace encoder::test {
namespace {

TEST(NetCode, ActionAndFormatValues) {
  TNetCode code;
  EXPECT_NO_THROW(code.SetAction(ntcIdle));
  EXPECT_EQ(code.GetAction(), ntcIdle);
  try {
    // 5 is outside the action values. It must throw a plain std::exception carrying only the text;
    // an ENetCode would fail the test.
    code.SetAction(5);
    FAIL() << "no exception";
  } catch (const ENetCode&) {
    FAIL() << "a plain exception was expected";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Invalid Action Value");
  }
  try {
    code.SetFormat(4);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Invalid Value for Format");
  }
  // The rejected SetFormat leaves the default fmtUUE in place.
  EXPECT_EQ(code.GetFormat(), fmtUUE);
}

TEST(NetCode, FailureMessagesCarryCodeAndText) {
  TNetCode code;
  code.Overwrite = true;
  TempDir dir;
  WriteFile(dir / "in", "x");
  code.SetDecodedData(dir / "in");
  try {
    // EncodedData is empty, so encoding to a file has no output name.
    code.SetAction(ntcEncodeToFile);
    FAIL() << "no exception";
  } catch (const ENetCode& e) {
    EXPECT_EQ(e.Code(), 12);
    // ENetCode's text is its code, a colon, then the message. The component also keeps the code
    // for LastErrorCode and drops back to ntcIdle.
    EXPECT_STREQ(e.what(), "12: Please supply a filename for the encoded data");
  }
  EXPECT_EQ(code.LastErrorCode(), 12);
  EXPECT_EQ(code.GetAction(), ntcIdle);

  struct Case {
    std::vector<std::string> encoded;
    std::string decoded;
    TNTCActions action;
    int code;
  } cases[] = {
      {{dir / "x?"}, dir / "missing", ntcEncodeToFile, ncCannotOpen},
      {{dir / "missing.uue"}, "", ntcDecodeToFile, ncCannotOpen},
      {{}, "", ntcDecodeToFile, ncCannotOpen},
      {{dir / "no-such-folder/x?"}, dir / "in", ntcEncodeToFile, ncCannotCreate},
  };
  for (const auto& c : cases) {
    TNetCode other;
    other.Overwrite = true;
    other.EncodedData = c.encoded;
    other.SetDecodedData(c.decoded);
    EXPECT_EQ(ActionCode(other, c.action), c.code) << c.decoded;
  }
}

TEST(NetCode, EncodeToFileNamesTheOutputAfterThePattern) {
  TempDir dir;
  WriteFile(dir / "report.zip", "abc");
  TNetCode code;
  code.EncodedData = {dir / "report?.Uue"};
  code.SetDecodedData(dir / "report.zip");
  code.SetAction(ntcEncodeToFile);
  // '?' becomes part number 0, and the pattern's ".Uue" is replaced by the format's own ".UUE".
  // EncodedData is rewritten to the real name, while FileName keeps the full input path.
  EXPECT_EQ(code.EncodedData, std::vector<std::string>{dir / "report0.UUE"});
  EXPECT_EQ(code.FileName, dir / "report.zip");
  // The begin line names the file without the sender's folders.
  EXPECT_EQ(ReadFile(dir / "report0.UUE"), "begin 600 report.zip\r\n#86)C\r\n`\r\nend\r\n");
}

TEST(NetCode, ExistingOutputIsKeptWithoutOverwrite) {
  TempDir dir;
  WriteFile(dir / "in", "data");
  WriteFile(dir / "in0.B64", "keep me");
  TNetCode code;
  code.SetFormat(fmtBASE64);
  code.EncodedData = {dir / "in?"};
  code.SetDecodedData(dir / "in");
  // Without Overwrite an existing part file gives ncFileExists and its content is left untouched.
  EXPECT_EQ(ActionCode(code, ntcEncodeToFile), ncFileExists);
  EXPECT_EQ(ReadFile(dir / "in0.B64"), "keep me");
  code.Overwrite = true;
  code.EncodedData = {dir / "in?"};
  EXPECT_EQ(ActionCode(code, ntcEncodeToFile), 0);
  // "data" encodes to "ZGF0YQ==", written with a CR LF line end.
  EXPECT_EQ(ReadFile(dir / "in0.B64"), "ZGF0YQ==\r\n");
}

TEST(NetCode, UUDecodingABase64FileFailsWithCode1) {
  TempDir dir;
  WriteFile(dir / "a.b64", "YWJj\r\n");
  TNetCode code;
  code.Mode = "644";
  code.EncodedData = {dir / "a.b64"};
  // A FileName ending in '/' names a target folder. Because the Base64 text has no begin line,
  // decoding as UU (the default) fails with ncNoBegin and resets Mode.
  code.FileName = dir.path().string() + "/";
  EXPECT_EQ(ActionCode(code, ntcDecodeToFile), ncNoBegin);
  EXPECT_EQ(code.Mode, "600");
}

TEST(NetCode, DecodedNameStaysInTheTargetFolderAndModeIsNotApplied) {
  TempDir dir;
  fs::create_directory(dir / "out");
  struct Case {
    std::string beginName;
    std::string written;  // empty: refused
  } cases[] = {{"../../escape.txt", "escape.txt"}, {"/tmp/abs.txt", "abs.txt"}, {"..", ""}, {"", ""}};
  for (const auto& c : cases) {
    WriteFile(dir / "in.uue", "begin 777 " + c.beginName + "\n#86)C\n`\nend\n");
    TNetCode code;
    code.EncodedData = {dir / "in.uue"};
    code.FileName = dir / "out/";
    int rc = ActionCode(code, ntcDecodeToFile);
    if (c.written.empty()) {
      EXPECT_EQ(rc, ncCannotCreate) << c.beginName;
      continue;
    }
    ASSERT_EQ(rc, 0) << c.beginName;
    EXPECT_EQ(code.FileName, dir / ("out/" + c.written));
    EXPECT_EQ(ReadFile(code.FileName), "abc");
    EXPECT_EQ(code.Mode, "777");
    struct stat st;
    ASSERT_EQ(::stat(code.FileName.c_str(), &st), 0);
    // Mode reports the begin line's "777", yet the written file has no execute bits.
    EXPECT_EQ(st.st_mode & 0111, 0u) << "the decoded mode was applied";
  }
  // Only in.uue and out remain in the top folder, so no case wrote outside out/.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(NetCode, AFailedLastWriteIsCode7) {
  // Small outputs sit in the buffer until the streams are released; /dev/full fails that write.
  TempDir dir;
  WriteFile(dir / "in", "small");
  // Each format must report the write failure even when its whole output is written only when the
  // streams are released.
  for (int fmt : {fmtUUE, fmtBASE64, fmtQP, fmtURL}) {
    TNetCode code;
    code.Overwrite = true;
    code.SetFormat(fmt);
    code.EncodedData = {"/dev/full"};
    code.SetDecodedData(dir / "in");
    EXPECT_EQ(ActionCode(code, ntcEncodeToFile), ncCannotWrite) << fmt;
  }
  WriteFile(dir / "in.b64", "c21hbGw=\r\n");
  TNetCode decode;
  decode.Overwrite = true;
  decode.SetFormat(fmtBASE64);
  decode.EncodedData = {dir / "in.b64"};
  decode.FileName = "/dev/full";
  EXPECT_EQ(ActionCode(decode, ntcDecodeToFile), ncCannotWrite);
}

TEST(NetCode, ProgressReportsEveryStepOnceAndEndsAt100) {
  TempDir dir;
  WriteFile(dir / "in", RandomBytes(10000, 7));
  std::vector<int> seen;
  TNetCode code;
  code.Overwrite = true;
  code.ProgressStep = 30;
  code.OnProgress = [&](TNetCode&, int percent) { seen.push_back(percent); };
  code.SetFormat(fmtBASE64);
  code.EncodedData = {dir / "in?"};
  code.SetDecodedData(dir / "in");
  code.SetAction(ntcEncodeToFile);
  // With a step of 30 the reports are 0, 30, 60 and 90, then 100 once at the end, with no repeats.
  EXPECT_EQ(seen, (std::vector<int>{0, 30, 60, 90, 100}));

  seen.clear();
  code.ProgressStep = 25;
  // Decoding reads back the part the encode run above wrote, in0.B64.
  code.EncodedData = {dir / "in0.B64"};
  code.FileName = dir / "out";
  code.SetDecodedData("");
  code.SetAction(ntcDecodeToFile);
  EXPECT_EQ(seen, (std::vector<int>{0, 25, 50, 75, 100}));

  // A failed action stops where it was: the first full buffer cannot be written.
  seen.clear();
  // One MiB gives many full buffers, so the first write to /dev/full fails early and progress
  // never reaches 100.
  WriteFile(dir / "in", RandomBytes(1 << 20, 8));
  code.ProgressStep = 1;
  code.EncodedData = {"/dev/full"};
  code.SetDecodedData(dir / "in");
  EXPECT_EQ(ActionCode(code, ntcEncodeToFile), ncCannotWrite);
  ASSERT_FALSE(seen.empty());
  EXPECT_LT(seen.back(), 100);
}

TEST(NetCode, StringActionsRoundTrip) {
  for (int fmt : {fmtUUE, fmtBASE64}) {
    // The sizes sit around the UU line of 45 bytes and the Base64 line of 54 bytes (72
    // characters).
    for (size_t n : {0u, 1u, 44u, 45u, 46u, 53u, 54u, 55u, 300u}) {
      std::string data = RandomBytes(n, static_cast<uint32_t>(n + 100));
      TNetCode code;
      code.SetFormat(fmt);
      // UU encoding needs a name for the begin line; without one the action returns ncNoFileName.
      code.FileName = "f";
      code.SetDecodedData(data);
      code.SetAction(ntcEncodeToString);
      // Clearing the decoded data first makes the comparison see only what the decode produced.
      code.SetDecodedData("");
      code.SetAction(ntcDecodeToString);
      EXPECT_EQ(code.GetDecodedData(), data) << fmt << " " << n;
    }
  }
}

TEST(NetCode, SizeEstimatesHold64BitSizes) {
  const int64_t big = int64_t{5} << 32;  // 20 GiB
  // The estimate is whole 45-byte lines at 63 characters each, plus the remainder in proportion,
  // plus a fixed 158. At 20 GiB this overflows 32 bits, so the arithmetic must stay 64-bit.
  EXPECT_EQ(EstimateUUEncodedSize(big, "n"), big / 45 * 63 + (big % 45) * 63 / 45 + 158);
  EXPECT_GT(EstimateBase64EncodedSize(big), big);
  EXPECT_GT(EstimateQPEncodedSize(big), big);
  EXPECT_EQ(UUPartCount(big, "n", 1000), static_cast<uint64_t>((EstimateUUEncodedSize(big, "n") - 135) / 756 + 1));
  // Sizes at which the divisor would be 0 or negative still give a count.
  for (int64_t small : {int64_t{244}, int64_t{100}, int64_t{-5}}) EXPECT_GE(UUPartCount(1000, "n", small), 1u);
  // A size of 0 gives 0 parts rather than at least one.
  EXPECT_EQ(UUPartCount(1000, "n", 0), 0u);
}

}  // namespace
}  // namespace encoder::test
