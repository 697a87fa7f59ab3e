// Numbered part files, lists of names, series read as one text, and text-mode reading.
#include "encoder/streams/my_file_stream.h"
#include "encoder_test_support.h"

namespace encoder::test {
namespace {

std::vector<std::string> Names(const TempDir& dir, std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const char* n : names) out.push_back(dir / n);
  return out;
}

TEST(PartFiles, NamesFollowThePatternAndFormat) {
  struct Case {
    std::string pattern;
    TFmt fmt;
    std::string part0, part1;
  } cases[] = {
      {"file?.Uue", fmtBASE64, "file0.B64", "file1.B64"},
      {"file?.Uue", fmtURL, "file0", "file1"},
      {"data??part.txt", fmtQP, "data0.Q_P", "data1.Q_P"},
      {"x?", fmtUUE, "x0.UUE", "x1.UUE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PartFileName(c.pattern, 0, c.fmt), c.part0);
    EXPECT_EQ(PartFileName(c.pattern, 1, c.fmt), c.part1);
  }
  EXPECT_EQ(PartFileName("big?", 65536, fmtBASE64), "big65536.B64");
}

TEST(PartFiles, WritingNumberedPartsListsExactlyTheirNames) {
  TempDir dir;
  std::vector<std::string> list = {dir / "file?.Uue"};
  uint32_t counter = 0;
  MyFileStream out(&list, &counter, false, fmtBASE64, nullptr, 0);
  ASSERT_EQ(out.Open(list.front(), false, false, 0), 0);
  out.Write("one\n");
  ASSERT_EQ(out.NextFile(), 0);
  out.Write("two\n");
  EXPECT_EQ(out.Done(), 5);  // the CR of the line end counts
  EXPECT_EQ(out.Finish(), 0);
  EXPECT_EQ(list, Names(dir, {"file0.B64", "file1.B64"}));
  EXPECT_EQ(ReadFile(dir / "file0.B64"), "one\r\n");
  EXPECT_EQ(ReadFile(dir / "file1.B64"), "two\r\n");
}

TEST(PartFiles, AListOfNamesRunsOut) {
  TempDir dir;
  std::vector<std::string> list = Names(dir, {"a", "b"});
  uint32_t counter = 0;
  MyFileStream out(&list, &counter, false, fmtBASE64, nullptr, 0);
  ASSERT_EQ(out.Open(list.front(), false, false, 0), 0);
  EXPECT_EQ(out.NextFile(), 0);
  EXPECT_EQ(out.NextFile(), ncNoMoreFiles);
  EXPECT_EQ(list.size(), 2u);

  // Through the component: Base64 split into a list too short for it.
  WriteFile(dir / "in", RandomBytes(5000, 3));
  TNetCode code;
  code.Overwrite = true;
  code.SetFormat(fmtBASE64);
  code.MaxFileSize = 1000;
  code.EncodedData = Names(dir, {"p1", "p2"});
  code.SetDecodedData(dir / "in");
  EXPECT_EQ(ActionCode(code, ntcEncodeToFile), ncNoMoreFiles);
}

TEST(PartFiles, SeriesIsReadUpToTheFirstMissingPart) {
  TempDir dir;
  WriteFile(dir / "x0.UUE", "begin 644 joined\r\n#86)C\r\n");
  WriteFile(dir / "x1.UUE", "#86)C\r\n`\r\nend\r\n");
  WriteFile(dir / "x3.UUE", "garbage that must never be read\r\n");
  TNetCode code;
  code.Overwrite = true;
  code.EncodedData = {dir / "x?.UUE"};
  code.FileName = dir / "out";
  code.SetAction(ntcDecodeToFile);
  EXPECT_EQ(ReadFile(dir / "out"), "abcabc");

  // The same series saved with lower-case names, and a listed series.
  fs::rename(dir / "x0.UUE", dir / "x0.uue");
  fs::rename(dir / "x1.UUE", dir / "x1.uue");
  code.EncodedData = {dir / "x?.UUE"};
  code.SetAction(ntcDecodeToFile);
  EXPECT_EQ(ReadFile(dir / "out"), "abcabc");
  code.EncodedData = Names(dir, {"x0.uue", "x1.uue"});
  code.SetAction(ntcDecodeToFile);
  EXPECT_EQ(ReadFile(dir / "out"), "abcabc");
}

// Encodes `data` with MaxFileSize, checks every part's size and that the series decodes back.
// `expected` is what decoding gives back, when it differs from `data` (CR LF text through a text
// format comes back with this system's line ends).
void SplitAndJoin(TFmt fmt, const std::string& data, int64_t maxFileSize, int64_t partLimit,
                  const std::string* expected = nullptr) {
  TempDir dir;
  WriteFile(dir / "in.dat", data);
  TNetCode code;
  code.SetFormat(fmt);
  code.MaxFileSize = maxFileSize;
  code.EncodedData = {dir / "in?"};
  code.SetDecodedData(dir / "in.dat");
  code.SetAction(ntcEncodeToFile);
  ASSERT_GT(code.EncodedData.size(), 1u);
  for (size_t i = 0; i + 1 < code.EncodedData.size(); ++i) {
    auto size = static_cast<int64_t>(fs::file_size(code.EncodedData[i]));
    EXPECT_GT(size, partLimit) << code.EncodedData[i];
    EXPECT_LE(size, std::max<int64_t>(partLimit, 0) + 200) << code.EncodedData[i];
  }
  TNetCode back;
  back.SetFormat(fmt);
  back.EncodedData = {dir / "in?"};
  back.FileName = dir / "out";
  back.SetAction(ntcDecodeToFile);
  EXPECT_EQ(ReadFile(dir / "out"), expected ? *expected : data) << fmt << " " << maxFileSize;
}

TEST(PartFiles, SplitOutputReadsBackAsOneText) {
  std::string binary = RandomBytes(20000, 11);
  for (int64_t max : {1000, 5000}) {
    SplitAndJoin(fmtBASE64, binary, max, max - 76);
    SplitAndJoin(fmtUUE, binary, max, max - 235);
  }
  std::string text, lfText;
  for (int i = 0; i < 400; ++i) {
    text += "line " + std::to_string(i) + " with = and \t tab \r\n";
    lfText += "line " + std::to_string(i) + " with = and \t tab \n";
  }
  SplitAndJoin(fmtQP, text, 1000, 924, &lfText);
  SplitAndJoin(fmtQP, lfText, 1000, 924);
  // Sizes too small for a sensible part still give valid parts.
  SplitAndJoin(fmtUUE, RandomBytes(500, 12), 100, -1000);
  SplitAndJoin(fmtUUE, RandomBytes(500, 13), 244, -1000);
  SplitAndJoin(fmtBASE64, RandomBytes(500, 14), 10, -1000);
}

TEST(PartFiles, UUPartsCarryMarkerLines) {
  TempDir dir;
  WriteFile(dir / "in", RandomBytes(1500, 21));
  TNetCode code;
  code.MaxFileSize = 1000;
  code.EncodedData = {dir / "in?"};
  code.SetDecodedData(dir / "in");
  code.SetAction(ntcEncodeToFile);
  ASSERT_EQ(code.EncodedData.size(), 3u);
  std::string first = ReadFile(code.EncodedData[0]), last = ReadFile(code.EncodedData[2]);
  EXPECT_EQ(first.rfind("------------ Part 1 of 3 ------------\r\nbegin 600 in\r\nM", 0), 0u);
  EXPECT_NE(first.find("\r\n-------- End of part 1 of 3 --------\r\n"), std::string::npos);
  EXPECT_EQ(ReadFile(code.EncodedData[1]).rfind("------------ Part 2 of 3 ------------\r\nM", 0), 0u);
  EXPECT_NE(last.find("\r\n`\r\nend\r\n-------- End of part 3 of 3 --------\r\n"), std::string::npos);
}

TEST(PartFiles, PartCounterGoesPast65535) {
  // A series that starts just below 65,536 parts: the counter must not wrap over part 0, on
  // the way out and on the way back in (a whole run would write 65,537 files to get there).
  TempDir dir;
  std::vector<std::string> list = {dir / "p?"};
  uint32_t counter = 65533;
  {
    MyFileStream out(&list, &counter, false, fmtBASE64, nullptr, 0);
    ASSERT_EQ(out.Open(list.front(), false, true, 0), 0);
    for (int part = 0; part < 4; ++part) {
      if (part > 0) { ASSERT_EQ(out.NextFile(), 0); }
      out.Write(std::to_string(counter));
    }
    EXPECT_EQ(out.Finish(), 0);
  }
  EXPECT_EQ(list, Names(dir, {"p65533.B64", "p65534.B64", "p65535.B64", "p65536.B64"}));
  EXPECT_FALSE(fs::exists(dir / "p0.B64"));
  EXPECT_EQ(ReadFile(dir / "p65536.B64"), "65536");
  uint32_t back = 65533;
  MyFileStream in(nullptr, &back, false, fmtBASE64, nullptr, 0);
  ASSERT_EQ(in.Open(dir / "p?", true, true, 0), 0);
  EXPECT_EQ(in.Size(), 20);
  std::string text(32, '\0');
  text.resize(in.ReadLine(text.data(), text.size()));  // lines run on across the parts
  EXPECT_EQ(text, "65533655346553565536");
}

TEST(TextMode, LineEndsAndTheEndOfTextMark) {
  TempDir dir;
  struct Case {
    std::string input, urlEncoded;
  } cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"lone\rcr\n", "lone%0Dcr\r\n"},
      {"ends with Z\x1a", "ends%20with%20Z"},
      {std::string("mid\x1a") + "dle", "mid%1Adle"},
      // A CR that fills a read piece still pairs with its line feed.
      {std::string(268, 'c') + "\r\n" + "x", std::string(268, 'c') + "\r\nx"},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "in", c.input);
    TNetCode code;
    code.Overwrite = true;
    code.SetFormat(fmtURL);
    code.EncodedData = {dir / "in?"};
    code.SetDecodedData(dir / "in");
    code.SetAction(ntcEncodeToFile);
    EXPECT_EQ(ReadFile(dir / "in0"), c.urlEncoded) << c.input;
  }
}

}  // namespace
}  // namespace encoder::test
