// Writes the hand-made sample archives, so that independent readers can check them.
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/builders/sample_archives.h"

// Exits 2 with the formats SampleFormats lists when not given exactly a format and an output path,
// 1 when SampleArchive throws or writing fails, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_test_archive FORMAT OUTFILE  (formats:");
    for (const std::string& f : testbuild::SampleFormats()) std::fprintf(stderr, " %s", f.c_str());
    std::fprintf(stderr, ")\n");
    return 2;
  }
  try {
    const std::string bytes = testbuild::SampleArchive(argv[1]);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after writing, so an output file that could not be opened is caught here too.
    if (!out) throw std::runtime_error("cannot write the output file");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_test_archive: %s\n", e.what());
    return 1;
  }
  return 0;
}
