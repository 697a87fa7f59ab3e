// Encoding a file and decoding it again gives the file back. Decoded quoted-printable and URL text
// came back with CR LF for every line feed, so a decoded shell script or patch no longer worked;
// decoded text now gets this system's line ends, while the encoded files keep CR LF.
#include <gtest/gtest.h>

#include "tests/encoder/encoder_test_support.h"

namespace encoder::test {
namespace {

// Every line feed of an encoded file ends a CR LF pair, and there is at least one.
bool AllLinesEndInCrLf(const std::string& text) {
  size_t feeds = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    ++feeds;
    if (i == 0 || text[i - 1] != '\r') return false;
  }
  return feeds > 0;
}

// The first line of a tool's output.
std::string FirstLine(const std::string& out) { return out.substr(0, out.find('\n')); }

}  // namespace

TEST(LineEnds, CodeprobeGivesTheFileBackInEveryFormat) {
  const std::string lfText = "#!/bin/sh\necho 'a = b'\t\n\n" + std::string(120, 'x') + "\nlast line\n";
  const std::string crLfText = "one\r\ntwo = three\r\n\r\nend\r\n";
  std::string binary = RandomBytes(3000, 11);
  binary += "\n\r\n\r";  // bare line ends at the very end too
  struct Input {
    const char* name;
    std::string data;
  };
  struct Format {
    const char* name;  // codeprobe's word
    bool anyInput;     // binary formats give back every byte; the text formats LF text
  };
  const Input inputs[] = {{"lf.txt", lfText}, {"crlf.txt", crLfText}, {"binary.bin", binary}};
  const Format formats[] = {{"uu", true}, {"b64", true}, {"qp", false}, {"url", false}};
  const std::string probe = PARCELON_CODEPROBE;
  for (const Format& format : formats) {
    for (const Input& input : inputs) {
      const bool lf = std::string(input.name) == "lf.txt";
      if (!format.anyInput && !lf) continue;
      SCOPED_TRACE(std::string(format.name) + " " + input.name);
      TempDir dir;
      fs::create_directories(dir.path() / "out");
      fs::create_directories(dir.path() / "back");
      WriteFile(dir / input.name, input.data);
      std::string encoded;
      ASSERT_EQ(test_support::RunShell(probe + " encode " + format.name + " " + Quote(dir / input.name) + " " +
                                           Quote(dir / "out"),
                                       &encoded),
                0);
      encoded = FirstLine(encoded);
      EXPECT_TRUE(AllLinesEndInCrLf(ReadFile(encoded))) << encoded;
      std::string decoded;
      ASSERT_EQ(test_support::RunShell(probe + " decode " + Quote(encoded) + " " + Quote(dir / "back") +
                                           " --format " + format.name,
                                       &decoded),
                0);
      decoded = FirstLine(decoded);
      if (std::string(format.name) == "uu") decoded = (dir.path() / "back" / input.name).string();  // named by its begin line
      EXPECT_TRUE(ReadFile(decoded) == input.data) << decoded;
    }
  }
}

}  // namespace encoder::test
