// codeprobe: drives TNetCode from the command line.
//   codeprobe encode uu|b64|qp|url FILE OUTDIR [--max-size N]
//   codeprobe decode FILE OUTDIR [--format uu|b64|qp|url]
// Encoding writes OUTDIR/<name>0.<EXT> (and further numbered parts) and prints their names.
// Decoding reads FILE, or the series it belongs to (a name with "?", or a part 0 whose part 1
// exists), and prints the decoded file's name. Exit status 0 only on success; failures print
// the encoder's message.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "encoder/net_code.h"

namespace fs = std::filesystem;
using encoder::TNetCode;

namespace {

int Usage() {
  std::cerr << "usage: codeprobe encode uu|b64|qp|url FILE OUTDIR [--max-size N]\n"
               "       codeprobe decode FILE OUTDIR [--format uu|b64|qp|url]\n";
  return 2;
}

std::optional<encoder::TFmt> FormatByName(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name == "uu" || name == "uue") return encoder::fmtUUE;
  if (name == "b64") return encoder::fmtBASE64;
  if (name == "qp" || name == "q_p") return encoder::fmtQP;
  if (name == "url") return encoder::fmtURL;
  return std::nullopt;
}

// The name without its last extension.
std::string StemOf(const fs::path& file) { return file.stem().string(); }

int Run(TNetCode& code, int action) {
  try {
    code.SetAction(action);
    return 0;
  } catch (const encoder::ENetCode& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

int Encode(const std::string& format, const fs::path& file, const fs::path& outDir, int64_t maxSize) {
  auto fmt = FormatByName(format);
  if (!fmt) return Usage();
  TNetCode code;
  code.Overwrite = true;
  code.SetFormat(*fmt);
  code.MaxFileSize = maxSize;
  code.EncodedData = {(outDir / (StemOf(file) + "?")).string()};
  code.SetDecodedData(file.string());
  int rc = Run(code, encoder::ntcEncodeToFile);
  if (rc == 0)
    for (const auto& name : code.EncodedData) std::cout << name << "\n";
  return rc;
}

int Decode(const fs::path& file, const fs::path& outDir, std::optional<encoder::TFmt> fmt) {
  std::string name = file.filename().string();
  std::string ext = file.extension().string();
  if (!fmt && ext.size() > 1) fmt = FormatByName(ext.substr(1));
  std::string input = file.string();
  std::string stem = StemOf(file);
  // Part 0 of a series whose part 1 exists stands for the whole series.
  if (input.find('?') == std::string::npos && !stem.empty() && stem.back() == '0') {
    fs::path second = file.parent_path() / (stem.substr(0, stem.size() - 1) + "1" + ext);
    std::error_code ec;
    if (fs::exists(second, ec)) {
      stem.pop_back();
      input = (file.parent_path() / (stem + "?" + ext)).string();
    }
  }
  if (input.find('?') != std::string::npos) stem = stem.substr(0, stem.find('?'));
  if (stem.empty()) stem = "decoded";

  std::vector<encoder::TFmt> tries;
  if (fmt) tries = {*fmt};
  else tries = {encoder::fmtUUE, encoder::fmtBASE64};
  int rc = 1;
  for (auto f : tries) {
    TNetCode code;
    code.Overwrite = true;
    code.SetFormat(f);
    code.EncodedData = {input};
    // UU output takes its name from the begin line; the others are named after the input.
    code.FileName = f == encoder::fmtUUE ? (outDir.string() + "/") : (outDir / stem).string();
    if ((rc = Run(code, encoder::ntcDecodeToFile)) == 0) {
      std::cout << code.FileName << "\n";
      return 0;
    }
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "encode" && (argc == 5 || argc == 7)) {
    int64_t maxSize = 0;
    if (argc == 7) {
      if (std::string(argv[5]) != "--max-size") return Usage();
      char* end = nullptr;
      maxSize = std::strtoll(argv[6], &end, 10);
      if (!end || *end) return Usage();
    }
    return Encode(argv[2], argv[3], argv[4], maxSize);
  }
  if (command == "decode" && (argc == 4 || argc == 6)) {
    std::optional<encoder::TFmt> fmt;
    if (argc == 6) {
      if (std::string(argv[4]) != "--format" || !(fmt = FormatByName(argv[5]))) return Usage();
    }
    return Decode(argv[2], argv[3], fmt);
  }
  return Usage();
}
