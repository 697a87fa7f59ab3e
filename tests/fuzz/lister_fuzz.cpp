// Fuzz target: the lister's walk over arbitrary bytes, once as detection types the file and once
// as the walker that the first byte picks, whatever detection says.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/lister/arc_lister.h"
#include "tests/builders/temp_folder.h"

namespace {

// A folder of its own: names of next volumes and cabinets are looked up beside the archive.
// It is removed when the process ends.
const std::string& FuzzFile() {
  static const test_support::TempFolder dir{"lister_fuzz"};
  static const std::string file = dir / "fuzz.arc";
  return file;
}

constexpr engine::TArcType kWalked[] = {
    engine::TArcType::ZIP, engine::TArcType::ARJ, engine::TArcType::ARC, engine::TArcType::PAK,
    engine::TArcType::BH,  engine::TArcType::CAB, engine::TArcType::GZip, engine::TArcType::HA,
    engine::TArcType::LZH, engine::TArcType::RAR, engine::TArcType::TAR, engine::TArcType::ZOO};

void Walk(engine::TArcLister& L, int64_t& entries) {
  L.OnRead = [&](engine::TAwkMain*, int n) {
    if (n <= 0 || L.FileName.size() > (1u << 20)) __builtin_trap();
    ++entries;
  };
  L.ListArchive();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& file = FuzzFile();
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) __builtin_trap();
  if (size && std::fwrite(data, 1, size, f) != size) __builtin_trap();
  std::fclose(f);

  int64_t entries = 0;
  {
    engine::TArcLister L;
    L.SetArchiveFile(file);
    Walk(L, entries);
  }
  if (size > 0) {
    engine::TArcLister L;
    L.SetArchiveFile(file);
    if (!L.GetArchiveFile().empty()) {
      L.ArcType = kWalked[data[0] % (sizeof kWalked / sizeof kWalked[0])];
      L.ArchiveStart = 1;
      L.SfxArchiveOffset = 0;
      Walk(L, entries);
    }
  }
  // Every entry reported lies in the file: at least one byte of header each.
  if (entries > static_cast<int64_t>(2 * size + 2)) __builtin_trap();
  return 0;
}
