// A program that uses a component and never names detection: naming its archive must still
// detect it, so detection has to come with the engine itself (its link options), not with
// whatever else a program happens to call. Exits 0 when a BH archive is found to be one.
#include <stdlib.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/components.h"
#include "tests/builders/bh_builder.h"

int main() {
  std::string folder = (std::filesystem::temp_directory_path() / "parcelon-link-probe-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 2;
  const std::string path = folder + "/a.bh";
  std::ofstream(path, std::ios::binary) << testbuild::BuildBh({{"A.TXT", "text"}});
  int rc = 1;
  try {
    engine::TZipCommon component;
    component.SetArchiveFile(path);
    if (component.ArcType == engine::TArcType::BH)
      rc = 0;
    else
      std::fprintf(stderr, "detected type %d, not BH\n", static_cast<int>(component.ArcType));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  std::filesystem::remove_all(folder);
  return rc;
}
