// Packs files into a ZIP with the test encoders, so independent readers can check them:
//   make_legacy_zip OUT.zip METHOD:FILE [METHOD:FILE ...]
// METHOD is shrink (shrink-cN: a partial clear every N codes), reduce1..reduce4, implode4k,
// implode8k, implode4k-lit or implode8k-lit (with "-flat": equal code lengths); each entry is
// named METHOD/<file name>.
#include <fstream>
#include <iostream>
#include <iterator>

#include "legacy_zip_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: make_legacy_zip OUT.zip METHOD:FILE...\n";
    return 2;
  }
  std::vector<testenc::ZipEntrySpec> entries;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    auto colon = arg.find(':');
    if (colon == std::string::npos) {
      std::cerr << "missing METHOD: in " << arg << "\n";
      return 2;
    }
    std::string method = arg.substr(0, colon), path = arg.substr(colon + 1);
    std::ifstream f(path, std::ios::binary);
    if (!f) {
      std::cerr << "cannot read " << path << "\n";
      return 1;
    }
    testenc::ZipEntrySpec e;
    e.plain.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    auto slash = path.find_last_of('/');
    e.name = method + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
    if (!testenc::PackWithMethod(method, e)) {
      std::cerr << "unknown method " << method << "\n";
      return 2;
    }
    entries.push_back(std::move(e));
  }
  auto zip = testenc::BuildZip(entries);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
  return out ? 0 : 1;
}
