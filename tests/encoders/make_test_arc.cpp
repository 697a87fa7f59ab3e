// Packs files into an ARC archive with the test encoders, so independent readers can check them:
//   make_test_arc OUT.arc METHOD:FILE [METHOD:FILE ...]
// METHOD is 1, 2, 3, 5, 6 or 7; entries keep the file's name part.
#include <fstream>
#include <iostream>
#include <iterator>

#include "arc_encoders.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: make_test_arc OUT.arc METHOD:FILE...\n";
    return 2;
  }
  std::vector<testenc::ArcEntrySpec> entries;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    auto colon = arg.find(':');
    if (colon == std::string::npos) {
      std::cerr << "missing METHOD: in " << arg << "\n";
      return 2;
    }
    std::ifstream f(arg.substr(colon + 1), std::ios::binary);
    if (!f) {
      std::cerr << "cannot read " << arg.substr(colon + 1) << "\n";
      return 1;
    }
    testenc::ArcEntrySpec e;
    e.method = static_cast<uint8_t>(std::stoi(arg.substr(0, colon)));
    e.plain.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    std::string path = arg.substr(colon + 1);
    e.name = path.substr(path.find_last_of('/') + 1);
    std::vector<uint8_t> unused;
    if (!testenc::PackArcEntry(e.method, e.plain, unused)) {
      std::cerr << "unknown method " << e.method << "\n";
      return 2;
    }
    entries.push_back(std::move(e));
  }
  auto arc = testenc::BuildArc(entries);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(arc.data()), static_cast<std::streamsize>(arc.size()));
  return out ? 0 : 1;
}
