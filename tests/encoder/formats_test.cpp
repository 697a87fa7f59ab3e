// The encoded formats through the string actions: line layouts, alphabets and the decoders'
// acceptance rules.
#include "encoder_test_support.h"

namespace encoder::test {
namespace {

using Lines = std::vector<std::string>;

// Drives TNetCode's string actions through the helpers EncodeToLines, DecodeLines and ActionCode,
// and checks each format's exact output lines and what its decoder accepts or rejects. The UU
// cases cover the begin/end framing, what the begin line yields, the checksum column and the
// result codes. The Base64 cases cover padding, line width and tolerated blanks. The
// quoted-printable and URL cases cover escapes, soft breaks and stray escapes. Sizes near 265–272
// and 539–540 characters put groups, escapes and CR LF pairs at the end of a read piece.
TEST(UUFormat, LinesOfSmallInputs) {
  // "#" is the UU length character for 3 bytes (32 + 3). Four characters then carry the one 3-byte
  // group, and the lone backquote line is the zero-length line that closes the data before "end".
  EXPECT_EQ(EncodeToLines(fmtUUE, "abc", "x.bin"), (Lines{"begin 600 x.bin", "#86)C", "`", "end"}));
  EXPECT_EQ(EncodeToLines(fmtUUE, "", "empty"), (Lines{"begin 600 empty", "`", "end"}));
  // 45 bytes fill exactly one UU line: 'M' (32 + 45) plus 15 four-character groups makes 61
  // characters. The result is begin, one data line, backquote and end.
  Lines full = EncodeToLines(fmtUUE, std::string(45, 'z'), "z");
  ASSERT_EQ(full.size(), 4u);
  EXPECT_EQ(full[1].size(), 61u);
  EXPECT_EQ(full[1][0], 'M');
  EXPECT_EQ(DecodeLines(fmtUUE, full), std::string(45, 'z'));
}

TEST(UUFormat, BeginLineGivesModeAndNameWithoutFolders) {
  struct Case {
    std::string begin, mode, name;
  } cases[] = {
      {"begin 644 plain.txt", "644", "plain.txt"},
      {"begin   0755   spaced name.txt  ", "0755", "spaced name.txt"},
      {"begin 123456701 long.mode", "1234567", "long.mode"},
      {"begin 600 ../../etc/passwd", "600", "passwd"},
      {"begin 600 C:\\Windows\\win.ini", "600", "win.ini"},
      {"begin 600 /abs/path/f", "600", "f"},
      {"begin ", "", ""},
      {"begin    ", "", ""},
  };
  // Every case shares the same data lines, so only the begin line varies, and "abc" must decode
  // even when mode and name come out empty.
  for (const auto& c : cases) {
    TNetCode code;
    code.EncodedData = {c.begin, "#86)C", "`", "end"};
    code.SetAction(ntcDecodeToString);
    EXPECT_EQ(code.Mode, c.mode) << c.begin;
    EXPECT_EQ(code.FileName, c.name) << c.begin;
    EXPECT_EQ(code.GetDecodedData(), "abc");
  }
}

// Both data lines, the closing backquote line included, carry one character beyond their groups.
// The default decoder rejects them, and a failed decode leaves Mode at "600" rather than the begin
// line's "644".
TEST(UUFormat, ChecksumColumnNeedsIntelliCodeOff) {
  // Each data line carries one extra character after its groups, the closing one too.
  Lines lines = {"begin 644 sum", "#86)CX", "``", "end"};
  TNetCode strict;
  strict.EncodedData = lines;
  // Nothing would be decoded: an error, not an empty file reported as success.
  EXPECT_EQ(ActionCode(strict, ntcDecodeToString), ncShortFile);
  EXPECT_EQ(strict.Mode, "600");
  // With the third argument false, the same lines decode to "abc".
  EXPECT_EQ(DecodeLines(fmtUUE, lines, false), "abc");
}

TEST(UUFormat, IntelliCodeSkipsTextBetweenDataLines) {
  Lines encoded = EncodeToLines(fmtUUE, RandomBytes(200, 1), "r");
  Lines noisy;
  for (size_t i = 0; i < encoded.size(); ++i) {
    noisy.push_back(encoded[i]);
    // Index 1 is the first data line, so the noise sits between data lines: an empty line, a text
    // line, and a line starting with 'M' but shorter than a full line.
    if (i == 1) noisy.insert(noisy.end(), {"", "-- some mail signature --", "M too short"});
  }
  EXPECT_EQ(DecodeLines(fmtUUE, noisy), RandomBytes(200, 1));
}

// A missing or indented begin line gives ncNoBegin. Data cut off before the backquote line gives
// ncShortFile. Mode is preset to "777" to show that every failure resets it to "600".
TEST(UUFormat, Failures) {
  struct Case {
    Lines lines;
    int code;
  } cases[] = {
      {{"no begin here", "YWJj"}, ncNoBegin},
      {{"  begin 644 indented"}, ncNoBegin},
      {{"begin 644 cut", "#86)C"}, ncShortFile},
      {{"begin 644 only-end", "end"}, ncShortFile},
  };
  for (const auto& c : cases) {
    TNetCode code;
    code.Mode = "777";
    code.EncodedData = c.lines;
    EXPECT_EQ(ActionCode(code, ntcDecodeToString), c.code) << c.lines[0];
    EXPECT_EQ(code.Mode, "600");
  }
  TNetCode noName;
  noName.SetDecodedData("abc");
  // Encoding to a string with no FileName set is refused, because the begin line needs a name.
  EXPECT_EQ(ActionCode(noName, ntcEncodeToString), ncNoFileName);
}

TEST(Base64Format, PaddingAndLineLength) {
  // Three bytes make one group with no padding, two bytes get one '=', one byte gets two, and
  // empty input gives no line at all.
  EXPECT_EQ(EncodeToLines(fmtBASE64, "abc"), Lines{"YWJj"});
  EXPECT_EQ(EncodeToLines(fmtBASE64, "ab"), Lines{"YWI="});
  EXPECT_EQ(EncodeToLines(fmtBASE64, "a"), Lines{"YQ=="});
  EXPECT_EQ(EncodeToLines(fmtBASE64, ""), Lines{});
  // A 72-character line holds 54 bytes, so 55 bytes leave one 'q' for the second line, "cQ==".
  Lines two = EncodeToLines(fmtBASE64, std::string(55, 'q'));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].size(), 72u);
  EXPECT_EQ(two[1], "cQ==");
}

TEST(Base64Format, DecoderPassesOverBlanksPaddingAndEmptyLines) {
  Lines clean = {"YWJjZGVm", "Z2hp"};
  Lines cases[] = {
      {"  YWJjZGVm", "\tZ2hp"},
      {"YWJjZGVm  ", "Z2hp \t"},
      {"YWJjZGVm", "", "Z2hp"},
      {"YWJj ZGVm", "Z2hp"},
      {"YWJjZGVm\r", "Z2hp\r"},
  };
  EXPECT_EQ(DecodeLines(fmtBASE64, clean), "abcdefghi");
  for (const auto& c : cases) EXPECT_EQ(DecodeLines(fmtBASE64, c), "abcdefghi") << c[0];
  // Decoding goes on past padding in mid-stream ("ab" then "a"), and a final group missing its '='
  // still yields its bytes.
  EXPECT_EQ(DecodeLines(fmtBASE64, {"YWI=", "YQ=="}), "aba");
  EXPECT_EQ(DecodeLines(fmtBASE64, {"YWI"}), "ab");
}

TEST(Base64Format, LinesLongerThanTheReadBufferDecode) {
  // One unbroken line (as base64 -w0 writes) arrives in pieces whose ends cut groups apart.
  for (size_t n : {200u, 202u, 203u, 204u, 1000u, 4099u}) {
    std::string data = RandomBytes(n, static_cast<uint32_t>(n));
    Lines lines = EncodeToLines(fmtBASE64, data);
    std::string joined;
    for (const auto& l : lines) joined += l;
    EXPECT_EQ(DecodeLines(fmtBASE64, {joined}), data) << n;
    // Groups also run on from one line into the next.
    Lines odd;
    // 70 is not a multiple of 4, so every cut leaves two characters of a group on the next line.
    for (size_t i = 0; i < joined.size(); i += 70) odd.push_back(joined.substr(i, 70));
    EXPECT_EQ(DecodeLines(fmtBASE64, odd), data) << n;
  }
}

TEST(QuotedPrintableFormat, EncodesBlanksEscapesAndLongLines) {
  // A blank before a line end becomes =20 and '=' becomes =3D. A closing line feed adds no empty
  // line after.
  EXPECT_EQ(EncodeToLines(fmtQP, "a b \n"), Lines{"a b=20"});
  EXPECT_EQ(EncodeToLines(fmtQP, "="), Lines{"=3D"});
  EXPECT_EQ(EncodeToLines(fmtQP, "tab\t\nx"), (Lines{"tab=09", "x"}));
  EXPECT_EQ(EncodeToLines(fmtQP, std::string("\x01\x7f\xff", 3)), Lines{"=01=7F=FF"});
  Lines broken = EncodeToLines(fmtQP, std::string(200, 'k'));
  // A long line is broken into 75 characters plus a soft-break '=', making 76 per line.
  EXPECT_EQ(broken, (Lines{std::string(75, 'k') + "=", std::string(75, 'k') + "=", std::string(50, 'k')}));
  // An escape never runs past column 75.
  Lines escapes = EncodeToLines(fmtQP, std::string(72, 'k') + "==");
  // 72 characters plus "=3D" reach column 75, so the second escape moves whole to the next line
  // after a soft break.
  EXPECT_EQ(escapes, (Lines{std::string(72, 'k') + "=3D=", "=3D"}));
}

TEST(QuotedPrintableFormat, DecodesEscapesSoftBreaksAndStrays) {
  // Each line end between lines becomes CR LF, hex digits may be either case, and "=zz" or a
  // cut-off "=4" stay as literal text.
  EXPECT_EQ(DecodeLines(fmtQP, {"a b=20", "x"}), "a b \r\nx");
  EXPECT_EQ(DecodeLines(fmtQP, {"soft=", "break"}), "softbreak");
  EXPECT_EQ(DecodeLines(fmtQP, {"=3d=3D=4a"}), "==J");
  EXPECT_EQ(DecodeLines(fmtQP, {"=zz=4"}), "=zz=4");
}

TEST(QuotedPrintableFormat, LinesAtAndAroundThePieceLengthKeepTheirEnds) {
  for (size_t n : {268u, 269u, 270u, 271u, 539u, 540u}) {
    std::string line(n, 'w');
    EXPECT_EQ(DecodeLines(fmtQP, {line, "next"}), line + "\r\nnext") << n;
  }
}

TEST(QuotedPrintableFormat, EscapesCutByThePieceEndDecode) {
  // Encoded lines longer than one read piece, with an escape at every possible cut.
  for (size_t pad = 265; pad <= 272; ++pad) {
    std::string line = std::string(pad, 'v') + "=41=42=";
    EXPECT_EQ(DecodeLines(fmtQP, {line, "z"}), std::string(pad, 'v') + "ABz") << pad;
  }
}

TEST(UrlFormat, EncodesTheEscapeSet) {
  EXPECT_EQ(EncodeToLines(fmtURL, "a b%"), Lines{"a%20b%25"});
  // Each listed character is escaped with uppercase hex, tab and DEL included. The next case shows
  // the letters, underscore and punctuation that are left as they are.
  EXPECT_EQ(EncodeToLines(fmtURL, "\"`<>[\\]^{|}~\t\x7f"), Lines{"%22%60%3C%3E%5B%5C%5D%5E%7B%7C%7D%7E%09%7F"});
  EXPECT_EQ(EncodeToLines(fmtURL, "az_@!#$&'()*+,-./:;=?"), Lines{"az_@!#$&'()*+,-./:;=?"});
  // A line feed in the input splits the output into separate lines instead of being escaped.
  EXPECT_EQ(EncodeToLines(fmtURL, "two\nlines"), (Lines{"two", "lines"}));
}

// Read from a string as from a file (TextMode in part_files_test): a CR that fills a read piece
// still pairs with its line feed.
TEST(UrlFormat, StringInputKeepsCrLfAcrossThePieceEnd) {
  const std::string line(268, 'c');
  EXPECT_EQ(EncodeToLines(fmtURL, line + "\r\nx"), (Lines{line, "x"}));
}

TEST(UrlFormat, Decodes) {
  EXPECT_EQ(DecodeLines(fmtURL, {"%41%zz"}), "A%zz");
  // '+' is not turned into a blank, and a lowercase escape decodes; invalid or trailing '%'
  // escapes stay literal.
  EXPECT_EQ(DecodeLines(fmtURL, {"a+b%2b"}), "a+b+");
  EXPECT_EQ(DecodeLines(fmtURL, {"end%"}), "end%");
  for (size_t pad = 266; pad <= 272; ++pad) {
    std::string line = std::string(pad, 'u') + "%41%42";
    EXPECT_EQ(DecodeLines(fmtURL, {line}), std::string(pad, 'u') + "AB") << pad;
  }
}

}  // namespace
}  // namespace encoder::test
