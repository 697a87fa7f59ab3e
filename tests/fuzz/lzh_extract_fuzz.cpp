// Fuzz target: the LHA and ZOO extractors' whole walk over arbitrary bytes, in test mode
// (entries decoded and checked into a discarding sink, nothing written). The first byte picks
// the extractor; the rest is handed over as an in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/formats/lha/unlha.h"
#include "engine/formats/zoo/unzoo.h"

namespace {

// Runs on the given file as the given type, whatever detection would say.
template <class Extractor>
class Forced : public Extractor {
 public:
  Forced(const std::string& file, engine::TArcType type) {
    this->ArchiveFile = file;
    this->ArcType = type;
    this->ArchiveStart = 1;
  }
};

int MemoryFile() {
  static int fd = memfd_create("lzh-fuzz", 0);
  return fd;
}

template <class Extractor>
void Walk(const std::string& file, engine::TArcType type) {
  Forced<Extractor> x(file, type);
  x.TestOnly = true;
  x.SetExtractDir("/nonexistent-fuzz-target/");
  x.UseStoredDirs = true;
  try {
    x.ExtractEntries();
  } catch (const engine::E_RAISE&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int fd = MemoryFile();
  if (fd < 0 || ftruncate(fd, 0) != 0) __builtin_trap();
  for (size_t done = 1; done < size;) {
    ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done - 1));
    if (n <= 0) __builtin_trap();
    done += static_cast<size_t>(n);
  }
  const std::string file = "/proc/self/fd/" + std::to_string(fd);
  if (data[0] & 1)
    Walk<engine::TUnZOO>(file, engine::TArcType::ZOO);
  else
    Walk<engine::TUnLHA>(file, engine::TArcType::LZH);
  return 0;
}
