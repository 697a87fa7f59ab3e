// Packs files into a ZIP with the test encoders, so independent readers can check them:
//   make_legacy_zip OUT.zip METHOD:FILE [METHOD:FILE ...]
// METHOD is shrink (shrink-cN: a partial clear every N codes), reduce1..reduce4, implode4k,
// implode8k, implode4k-lit or implode8k-lit (with "-flat": equal code lengths); each entry is
// named METHOD/<file name>.
#include "legacy_zip_writer.h"
#include "method_file_args.h"

int main(int argc, char** argv) {
  std::vector<testenc::MethodFile> files;
  if (int rc = testenc::ReadMethodFiles(argc, argv, "make_legacy_zip OUT.zip METHOD:FILE...", files)) return rc;
  std::vector<testenc::ZipEntrySpec> entries;
  for (testenc::MethodFile& file : files) {
    testenc::ZipEntrySpec e;
    e.plain = std::move(file.bytes);
    e.name = file.method + "/" + file.name;
    if (!testenc::PackWithMethod(file.method, e)) {
      std::cerr << "unknown method " << file.method << "\n";
      return 2;
    }
    entries.push_back(std::move(e));
  }
  return testenc::WriteArchive(argv[1], testenc::BuildZip(entries));
}
