#pragma once
// Helpers of the LHA writer and LZH encoder tests: temporary folders, files, and the peer
// readers that judge what we wrote.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/builders/shell.h"
#include "tests/builders/temp_folder.h"
#include "tests/builders/file_bytes.h"

namespace lha_test {

namespace fs = std::filesystem;

using TempDir = test_support::TempFolder;

inline void WriteFile(const std::string& path, const std::string& data) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string ReadFile(const std::string& path) { return test_support::ReadText(path); }

struct CommandResult {
  int status = -1;
  std::string output;  // stdout and stderr
};

inline CommandResult RunCommand(const std::string& cmd) {
  CommandResult r;
  r.status = test_support::RunShell("(" + cmd + ") 2>&1", &r.output);
  return r;
}

using test_support::Quote;

// Every peer reader that takes LHA tests the archive; 7-Zip only knows -lh0- and -lh5- (and
// later). jlha exits 0 even on failures, so its report is read instead. Returns what failed.
inline std::string PeerTest(const std::string& archive, bool with7z, size_t entries) {
  std::string failures;
  CommandResult r = RunCommand("lhasa t " + Quote(archive));
  if (r.status != 0) failures += "lhasa: " + r.output + "\n";
  r = RunCommand("lsar -t " + Quote(archive));
  if (r.status != 0) failures += "lsar: " + r.output + "\n";
  r = RunCommand("jlha t " + Quote(archive));
  size_t tested = 0;
  for (size_t at = r.output.find("Tested"); at != std::string::npos; at = r.output.find("Tested", at + 1)) ++tested;
  if (r.status != 0 || r.output.find("SEVERE") != std::string::npos || r.output.find("rror") != std::string::npos ||
      tested != entries)
    failures += "jlha: " + r.output + "\n";
  if (with7z) {
    r = RunCommand("7zz t " + Quote(archive));
    if (r.status != 0 || r.output.find("Everything is Ok") == std::string::npos) failures += "7zz: " + r.output + "\n";
  }
  return failures;
}

// Varied test data: text-like, runs, noise, and a skewed mix.
inline std::string TextData(size_t n, unsigned seed = 1) {
  static const char* const kWords[] = {"archive ", "header ", "the ", "of ", "LHA ", "entry ", "data ", "\n",
                                       "compress ", "window ", "0x20 ", "static ", "Huffman ", "block "};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += kWords[rng() % (sizeof kWords / sizeof *kWords)];
  s.resize(n);
  return s;
}

inline std::string NoiseData(size_t n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

}  // namespace lha_test
