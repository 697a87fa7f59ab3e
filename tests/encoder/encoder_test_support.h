#pragma once
// Shared helpers of the encoder tests: a temporary folder per test, whole-file reads and writes,
// seeded random bytes and running the peer tools through the shell.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "encoder/net_code.h"
#include "tests/builders/shell_quote.h"
#include "tests/builders/temp_folder.h"
#include "tests/builders/shell.h"
#include "tests/builders/file_bytes.h"

namespace encoder::test {

namespace fs = std::filesystem;

using TempDir = test_support::TempFolder;

inline void WriteFile(const std::string& name, const std::string& data) {
  std::ofstream f(name, std::ios::binary);
  f << data;
  if (!f) throw std::runtime_error("cannot write " + name);
}

inline std::string ReadFile(const std::string& name) { return test_support::ReadText(name); }

inline std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// Runs a shell command; its exit status must be 0 (a missing peer tool fails the test).
inline void Shell(const std::string& command) {
  ASSERT_EQ(test_support::RunShell(command), 0) << "failed: " << command;
}

using test_support::Quote;

// Every line with CR LF in place of LF.
inline std::string WithCrLf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Runs a string action and returns the encoded lines or the decoded data.
inline std::vector<std::string> EncodeToLines(TFmt fmt, const std::string& data, const std::string& fileName = "") {
  TNetCode code;
  code.SetFormat(fmt);
  code.FileName = fileName;
  code.SetDecodedData(data);
  code.SetAction(ntcEncodeToString);
  return code.EncodedData;
}

inline std::string DecodeLines(TFmt fmt, const std::vector<std::string>& lines, bool intelliCode = true) {
  TNetCode code;
  code.SetFormat(fmt);
  code.IntelliCode = intelliCode;
  code.EncodedData = lines;
  code.SetAction(ntcDecodeToString);
  return code.GetDecodedData();
}

// The code of the ENetCode that an action raises, 0 when it succeeds.
inline int ActionCode(TNetCode& code, TNTCActions action) {
  try {
    code.SetAction(action);
  } catch (const ENetCode& e) {
    return e.Code();
  }
  return 0;
}

}  // namespace encoder::test
