// Fuzz target for the file encoder's four decoders, over a list of lines (the string actions)
// and over a file (the buffered file stream with its pieces, CR LF pairs and ^Z). The first
// byte picks the format and IntelliCode. UU and Base64 also round-trip the input itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "encoder/net_code.h"

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

// One file, made once in $TMPDIR and removed at exit, holds each input for the file decoders.
const std::string& ScratchFile() {
  static const std::string name = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/encoder-fuzz-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) std::abort();
    ::close(fd);
    return pattern;
  }();
  static const bool removedAtExit = [] { return std::atexit([] { ::unlink(ScratchFile().c_str()); }) == 0; }();
  (void)removedAtExit;
  return name;
}

void Decode(encoder::TNetCode& code, int action) {
  try {
    code.SetAction(action);
  } catch (const encoder::ENetCode&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int fmt = data[0] & 3;
  const bool intelliCode = (data[0] & 4) == 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  encoder::TNetCode lines;
  lines.SetFormat(fmt);
  lines.IntelliCode = intelliCode;
  lines.EncodedData = SplitLines(text);
  Decode(lines, encoder::ntcDecodeToString);

  const std::string& scratch = ScratchFile();
  if (FILE* f = std::fopen(scratch.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    encoder::TNetCode file;
    file.Overwrite = true;
    file.SetFormat(fmt);
    file.IntelliCode = intelliCode;
    file.EncodedData = {scratch};
    file.FileName = "/dev/null";
    Decode(file, encoder::ntcDecodeToFile);
  }

  if (fmt == encoder::fmtUUE || fmt == encoder::fmtBASE64) {
    encoder::TNetCode trip;
    trip.SetFormat(fmt);
    trip.FileName = "fuzz";
    trip.SetDecodedData(text);
    trip.SetAction(encoder::ntcEncodeToString);
    trip.SetDecodedData("");
    trip.SetAction(encoder::ntcDecodeToString);
    if (trip.GetDecodedData() != text) std::abort();
  }
  return 0;
}
