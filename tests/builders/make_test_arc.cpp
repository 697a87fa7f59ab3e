// Packs files into an ARC archive with the test encoders, so independent readers can check them:
//   make_test_arc OUT.arc METHOD:FILE [METHOD:FILE ...]
// METHOD is 1, 2, 3, 5, 6 or 7; entries keep the file's name part.
#include "arc_encoders.h"
#include "method_file_args.h"

int main(int argc, char** argv) {
  std::vector<testenc::MethodFile> files;
  if (int rc = testenc::ReadMethodFiles(argc, argv, "make_test_arc OUT.arc METHOD:FILE...", files)) return rc;
  std::vector<testenc::ArcEntrySpec> entries;
  for (testenc::MethodFile& file : files) {
    testenc::ArcEntrySpec e;
    e.method = static_cast<uint8_t>(std::stoi(file.method));
    e.plain = std::move(file.bytes);
    e.name = file.name;
    std::vector<uint8_t> unused;
    if (!testenc::PackArcEntry(e.method, e.plain, unused)) {
      std::cerr << "unknown method " << file.method << "\n";
      return 2;
    }
    entries.push_back(std::move(e));
  }
  return testenc::WriteArchive(argv[1], testenc::BuildArc(entries));
}
