#pragma once
// The command line of the sample makers: OUT METHOD:FILE..., and the archive written at the end.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace testenc {

struct MethodFile {
  std::string method;
  std::string name;  // the file's name part
  std::vector<uint8_t> bytes;
};

// Reads every METHOD:FILE argument after OUT. Returns 0, or the exit code after saying why.
inline int ReadMethodFiles(int argc, char** argv, const char* usage, std::vector<MethodFile>& files) {
  if (argc < 3) {
    std::cerr << "usage: " << usage << "\n";
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t colon = arg.find(':');
    if (colon == std::string::npos) {
      std::cerr << "missing METHOD: in " << arg << "\n";
      return 2;
    }
    const std::string path = arg.substr(colon + 1);
    std::ifstream f(path, std::ios::binary);
    if (!f) {
      std::cerr << "cannot read " << path << "\n";
      return 1;
    }
    files.push_back({arg.substr(0, colon), path.substr(path.find_last_of('/') + 1),
                     {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()}});
  }
  return 0;
}

// Writes the archive to OUT; the exit code.
inline int WriteArchive(const char* out, const std::vector<uint8_t>& bytes) {
  std::ofstream f(out, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return f ? 0 : 1;
}

}  // namespace testenc
