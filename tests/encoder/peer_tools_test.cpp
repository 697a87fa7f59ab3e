// Our encoded files against the independent tools: coreutils base64, sharutils uuencode and
// uudecode, and Python's quopri, binascii and urllib.parse. A missing tool fails the test.
#include "encoder_test_support.h"

namespace encoder::test {
namespace {

// Sizes 0..300, every UU (45) and Base64 (54) line boundary up to 1 KB, and the edges of the
// 64 KB file buffer.
std::vector<size_t> InterestingSizes() {
  // Sizes repeat (269 to 271 come from both the first loop and the 45-byte one), which only runs
  // those cases twice. For 45 the line loop starts at 270 and gives 269, 270, 271, 314, 315, 316
  // and so on up to 1021.
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 300; ++n) sizes.push_back(n);
  for (size_t line : {45u, 54u})
    for (size_t n = line * 6; n <= 1024; n += line)
      for (size_t d : {n - 1, n, n + 1}) sizes.push_back(d);
  for (size_t n : {1023u, 1024u, 1025u, 65534u, 65535u, 65536u, 131069u, 131070u, 131071u, 200000u})
    sizes.push_back(n);
  return sizes;
}

// Returns the first entry of EncodedData, which the action has rewritten from the pattern to part
// 0's real name. A maxSize of 0 leaves the output unsplit.
std::string EncodeFile(TFmt fmt, const std::string& input, const std::string& pattern, int64_t maxSize = 0) {
  TNetCode code;
  code.Overwrite = true;
  code.SetFormat(fmt);
  code.MaxFileSize = maxSize;
  code.EncodedData = {pattern};
  code.SetDecodedData(input);
  code.SetAction(ntcEncodeToFile);
  return code.EncodedData.front();
}

// Reads FileName after the action, so when it names a folder ending in '/', the file read is the
// one the action wrote there.
std::string DecodeFile(TFmt fmt, const std::string& encoded, const std::string& output) {
  TNetCode code;
  code.Overwrite = true;
  code.SetFormat(fmt);
  code.EncodedData = {encoded};
  code.FileName = output;
  code.SetAction(ntcDecodeToFile);
  return ReadFile(code.FileName);
}

// What a text-format round trip gives back: CR LF pairs as line feeds, a closing ^Z dropped.
std::string AsText(std::string s) {
  // The ^Z is dropped first, then each CR directly followed by LF. A lone CR stays: "a\r\nb\r"
  // becomes "a\nb\r".
  if (!s.empty() && s.back() == '\x1a') s.pop_back();
  std::string out;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
  return out;
}

// Fewer sizes for the peer tools, which each cost a process: the ends of lines and buffers.
std::vector<size_t> PeerSizes() {
  return {0, 1, 2, 3, 4, 44, 45, 46, 53, 54, 55, 89, 90, 91, 107, 108, 109, 299, 300, 1023, 1024, 65535, 65536,
          131071, 200000};
}

std::string SizeList(const std::vector<size_t>& sizes) {
  std::string list;
  // The trailing blank is harmless in the shell's for-list.
  for (size_t n : sizes) list += std::to_string(n) + " ";
  return list;
}

TEST(PeerTools, Base64MatchesCoreutilsAt72ColumnsWithCrLf) {
  TempDir dir;
  auto sizes = PeerSizes();
  for (size_t n : sizes) WriteFile(dir / ("in" + std::to_string(n)), RandomBytes(n, static_cast<uint32_t>(n)));
  // A failing tool ends the shell loop with status 1; a missing tool fails the test as well.
  Shell("cd " + Quote(dir.path()) + " && for n in " + SizeList(sizes) +
        "; do base64 -w 72 in$n > ref$n || exit 1; done");
  for (size_t n : sizes) {
    std::string name = "in" + std::to_string(n);
    std::string ours = EncodeFile(fmtBASE64, dir / name, dir / (name + "?"));
    // Our parts end lines with CR LF, so coreutils' LF output is converted before comparing byte
    // for byte.
    ASSERT_TRUE(ReadFile(ours) == WithCrLf(ReadFile(dir / ("ref" + std::to_string(n))))) << n;
  }
}

TEST(PeerTools, Base64DecoderReadsOtherLineWidths) {
  TempDir dir;
  auto sizes = PeerSizes();
  for (size_t n : sizes) WriteFile(dir / ("in" + std::to_string(n)), RandomBytes(n, static_cast<uint32_t>(n) + 5));
  Shell("cd " + Quote(dir.path()) + " && for n in " + SizeList(sizes) +
        "; do for w in 76 64 0; do base64 -w $w in$n > in$n-$w.b64 || exit 1; done; done");
  for (size_t n : sizes) {
    std::string name = "in" + std::to_string(n);
    for (const char* width : {"76", "64", "0"}) {
      EXPECT_TRUE(DecodeFile(fmtBASE64, dir / (name + "-" + width + ".b64"), dir / "out") == ReadFile(dir / name))
          << n << " -w " << width;
    }
  }
}

TEST(PeerTools, UUencodeAndUudecodeReadEachOther) {
  TempDir dir;
  auto sizes = PeerSizes();
  for (size_t n : sizes) {
    std::string name = "in" + std::to_string(n);
    WriteFile(dir / name, RandomBytes(n, static_cast<uint32_t>(n) + 9));
    EncodeFile(fmtUUE, dir / name, dir / (name + "-ours?"));
  }
  Shell("cd " + Quote(dir.path()) + " && for n in " + SizeList(sizes) +
        "; do uuencode in$n theirs$n > in$n-theirs.uu && uudecode -o back$n in$n-ours0.UUE || exit 1; done");
  for (size_t n : sizes) {
    std::string name = "in" + std::to_string(n);
    std::string data = ReadFile(dir / name);
    // The target is the folder itself, so the output name comes from their begin line.
    ASSERT_TRUE(DecodeFile(fmtUUE, dir / (name + "-theirs.uu"), dir.path().string() + "/") == data) << n;
    EXPECT_TRUE(fs::exists(dir / ("theirs" + std::to_string(n))));
    ASSERT_TRUE(ReadFile(dir / ("back" + std::to_string(n))) == data) << n;
  }
}

TEST(PeerTools, QuotedPrintableAndUrlMatchPython) {
  TempDir dir;
  struct Case {
    std::string name, data;
  } cases[] = {
      {"blank", "a b \n"},
      {"equals", "="},
      {"letters", std::string(200, 'k')},
      {"escapes", std::string(72, 'k') + "=="},
      {"mixed", "caf\xc3\xa9 = 100%\tok\nnext line\n"},
      {"url", "a b%"},
  };
  // The script writes Python's QP and URL encodings. It also checks that Python decodes our parts
  // once CR LF is turned back into LF. b2a_qp must match quopri for every case except "mixed". The
  // safe set lists the punctuation our URL encoder leaves alone, plus line feed.
  std::string script =
      "import quopri, binascii, urllib.parse, sys\n"
      "d = sys.argv[1]\n"
      "safe = \"!#$&'()*+,/:;=?@\\n\"\n"
      "for name in sys.argv[2:]:\n"
      "    data = open(f'{d}/{name}', 'rb').read()\n"
      "    qp = quopri.encodestring(data)\n"
      "    assert binascii.b2a_qp(data) == qp or name == 'mixed'\n"
      "    open(f'{d}/{name}.qp', 'wb').write(qp)\n"
      "    open(f'{d}/{name}.url', 'wb').write(urllib.parse.quote(data, safe=safe).encode())\n"
      "    ours = open(f'{d}/{name}0.Q_P', 'rb').read().replace(b'\\r\\n', b'\\n')\n"
      "    assert quopri.decodestring(ours) == data, name\n"
      "    ours = open(f'{d}/{name}0', 'rb').read().replace(b'\\r\\n', b'\\n')\n"
      "    assert urllib.parse.unquote_to_bytes(ours) == data, name\n"
      "open(f'{d}/py.out', 'w').write(urllib.parse.unquote('%41%zz+%2b'))\n";
  WriteFile(dir / "check.py", script);
  std::string names;
  for (const auto& c : cases) {
    WriteFile(dir / c.name, c.data);
    EncodeFile(fmtQP, dir / c.name, dir / (c.name + "?"));
    // The same pattern serves both formats, because QP parts get ".Q_P" and URL parts get no
    // extension, so the outputs don't collide.
    EncodeFile(fmtURL, dir / c.name, dir / (c.name + "?"));
    names += " " + c.name;
  }
  Shell("python3 " + Quote(dir / "check.py") + " " + Quote(dir.path()) + names);
  for (const auto& c : cases) {
    EXPECT_EQ(ReadFile(dir / (c.name + "0.Q_P")), WithCrLf(ReadFile(dir / (c.name + ".qp")))) << c.name;
    EXPECT_EQ(ReadFile(dir / (c.name + "0")), WithCrLf(ReadFile(dir / (c.name + ".url")))) << c.name;
  }
  WriteFile(dir / "quoted", "%41%zz+%2b");
  // Python's unquote also keeps "%zz" and '+' literally, so both decoders must agree on that line.
  EXPECT_EQ(DecodeFile(fmtURL, dir / "quoted", dir / "ours.out"), ReadFile(dir / "py.out"));
}

TEST(RoundTrip, EveryFormatAtLineAndBufferBoundaries) {
  TempDir dir;
  for (size_t n : InterestingSizes()) {
    // Text-like data (many line ends, CRs and ^Z) for the text formats, bytes for the others.
    std::string bytes = RandomBytes(n, static_cast<uint32_t>(n) * 3 + 1);
    std::string text = bytes;
    for (auto& c : text) {
      unsigned char u = static_cast<unsigned char>(c);
      // Bytes below 24 map by u % 8. Index 7 hits the literal's closing NUL, so u = 15 gives '\0',
      // while u = 10 gives ^Z.
      if (u < 24) c = "\n\r\x1a =%\t"[u % 8];
    }
    WriteFile(dir / "bytes", bytes);
    WriteFile(dir / "text", text);
    for (TFmt fmt : {fmtUUE, fmtBASE64, fmtQP, fmtURL}) {
      bool textFormat = fmt == fmtQP || fmt == fmtURL;
      std::string source = textFormat ? "text" : "bytes";
      std::string encoded = EncodeFile(fmt, dir / source, dir / "enc?");
      std::string back = DecodeFile(fmt, encoded, dir / "back");
      // Text formats come back with CR LF pairs as LF and a closing ^Z dropped, so they are
      // compared against AsText. UU and Base64 must return the bytes exactly.
      std::string expected = textFormat ? AsText(text) : bytes;
      ASSERT_TRUE(back == expected) << "format " << fmt << " size " << n;
    }
  }
}

TEST(RoundTrip, SplitBase64ReadsBackWithCoreutils) {
  TempDir dir;
  std::string data = RandomBytes(30000, 77);
  WriteFile(dir / "in", data);
  TNetCode code;
  code.SetFormat(fmtBASE64);
  code.MaxFileSize = 1000;
  code.EncodedData = {dir / "in?"};
  code.SetDecodedData(dir / "in");
  code.SetAction(ntcEncodeToFile);
  ASSERT_GT(code.EncodedData.size(), 30u);
  std::string files;
  for (const auto& part : code.EncodedData) files += " " + Quote(part);
  // Concatenating the parts and stripping CRs must leave input that base64 -d accepts and decodes
  // to the original, so the parts carry nothing but Base64 lines.
  Shell("cat" + files + " | tr -d '\\r' | base64 -d > " + Quote(dir / "joined"));
  EXPECT_TRUE(ReadFile(dir / "joined") == data);
}

TEST(Codeprobe, EncodesDecodesAndReportsFailures) {
  TempDir dir;
  std::string probe = PARCELON_CODEPROBE;
  std::string data = RandomBytes(5000, 99);
  WriteFile(dir / "doc.pdf", data);
  fs::create_directory(dir / "out");
  for (const char* fmt : {"uu", "b64", "qp", "url"}) {
    // All four formats write into the same folder with --max-size 1000. The names file is
    // overwritten on each run.
    Shell(probe + " encode " + fmt + " " + Quote(dir / "doc.pdf") + " " + Quote(dir.path()) +
          " --max-size 1000 > " + Quote(dir / "names"));
  }
  EXPECT_TRUE(fs::exists(dir / "doc0.UUE") && fs::exists(dir / "doc1.UUE"));
  // Decoding UU takes the output name from the begin line, giving out/doc.pdf.
  Shell(probe + " decode " + Quote(dir / "doc0.UUE") + " " + Quote(dir / "out"));
  EXPECT_TRUE(ReadFile(dir / "out/doc.pdf") == data);
  Shell(probe + " decode " + Quote(dir / "doc?.B64") + " " + Quote(dir / "out"));
  EXPECT_TRUE(ReadFile(dir / "out/doc") == data);

  std::string failing = probe + " decode " + Quote(dir / "none.uue") + " " + Quote(dir / "out") + " 2> " +
                        Quote(dir / "err");
  EXPECT_NE(std::system(failing.c_str()), 0);
  // A failing run exits nonzero and prints code 5 and its text in the same "code: text" form as
  // ENetCode messages.
  EXPECT_EQ(ReadFile(dir / "err"), "5: Can't open for read (doesn't exist?)\n");
  // /dev/null is not a folder, so the output cannot be created and the run must fail.
  std::string refused = probe + " encode uu " + Quote(dir / "doc.pdf") + " /dev/null/x 2> /dev/null";
  EXPECT_NE(std::system(refused.c_str()), 0);
}

}  // namespace
}  // namespace encoder::test
