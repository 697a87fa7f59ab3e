// Fuzz target: archive type detection on arbitrary bytes, with the program resource reader
// asked for more string ids than detection itself uses.
#include <cstddef>
#include <cstdint>

#include "engine/detect/detect.h"
#include "engine/detect/elf_image.h"
#include "engine/detect/pe_string_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::MemorySource src(data, size);
  // The ".tar" name lets the tar header check run too.
  engine::DetectResult r = engine::DetectArchiveIn(src, "fuzz.tar");
  if (r.archiveStart < 0 || r.archiveSize != static_cast<int64_t>(size)) __builtin_trap();

  // A Linux program's image never ends past the file.
  if (auto end = engine::ElfImageEnd(src); end && (*end < 0 || *end > static_cast<int64_t>(size))) __builtin_trap();

  engine::PeStringResources resources(src);
  for (uint32_t id = 0; id < 40; ++id) {
    auto text = resources.Get(id, 9);
    if (text && text->size() > 9) __builtin_trap();
  }
  if (size >= 4) {
    int64_t start = 1;
    engine::ClassifySignature(0, engine::Get32(data), start);
    engine::ClassifySignature(1, engine::Get32(data), start);
  }
  return 0;
}
