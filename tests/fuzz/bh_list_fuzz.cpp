// Fuzz target: the BH writer's entry walk over arbitrary bytes, from the first byte and, when
// the input is long enough, from an archive start that the first byte picks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/messages.h"
#include "engine/formats/bh/blak_hole.h"
// After the engine's headers, whose types it uses.
#include "memory_archive.h"

namespace {

struct Lister : engine::TBlakHole {
  Lister(const std::string& file, int64_t start) {
    ArchiveFile = file;
    ArchiveStart = start;
  }
};

// Whether a listed name has a ".." folder part ("file..txt" is a plain name).
bool ClimbsUp(const std::string& name) {
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("/\\", start);
    if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

void List(const std::string& file, int64_t start, size_t size) {
  Lister bh(file, start);
  int64_t entries = 0;
  bh.OnRead = [&](engine::TAwkMain*, int n) {
    if (n != ++entries || bh.FileName.empty() || ClimbsUp(bh.FileName) || bh.FileName[0] == '/') __builtin_trap();
  };
  try {
    bh.ListArchive();
  } catch (const engine::E_RAISE& e) {
    if (e.Code != engine::msg::ReadError) __builtin_trap();
  }
  // Every entry reported has a 37-byte header of its own in the file.
  if (entries * 37 > static_cast<int64_t>(size)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = fuzz_support::MemoryArchive(data, size);
  List(file, 1, size);
  if (size > 0) List(file, 1 + data[0] % 64, size);
  return 0;
}
