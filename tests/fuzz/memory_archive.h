#pragma once
// Hands fuzz input to an extractor as a file: the bytes go into one in-memory file per process,
// named through /proc so the engine opens it like any archive.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fuzz_support {

inline std::string MemoryArchive(const uint8_t* data, size_t size) {
  static int fd = memfd_create("extract-fuzz", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0) __builtin_trap();
  for (size_t done = 0; done < size;) {
    ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) __builtin_trap();
    done += static_cast<size_t>(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

// Runs extractor class X on the bytes in test mode as the given type, whatever detection says;
// `setup` may set more properties (passwords) before the run.
template <class X>
void RunExtractorOn(const uint8_t* data, size_t size, engine::TArcType type, const std::function<void(X&)>& setup = {}) {
  struct Forced : X {
    Forced(const std::string& file, engine::TArcType t) {
      this->ArchiveFile = file;
      this->ArcType = t;
      this->ArchiveStart = 1;
    }
  };
  Forced x(MemoryArchive(data, size), type);
  x.TestOnly = true;
  x.SetExtractDir("/nonexistent-fuzz-target/");
  x.UseStoredDirs = true;
  if (setup) setup(x);
  x.ExtractEntries();
}

}  // namespace fuzz_support
