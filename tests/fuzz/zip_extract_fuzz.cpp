// Fuzz target: the ZIP extractor's whole walk over arbitrary bytes, in test mode (entries are
// decoded and checked into a discarding sink, no file is written). The bytes are handed over as
// an in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/formats/zip/unzip.h"

namespace {

// Runs on the given file as a ZIP, whatever detection would say.
class FuzzUnZIP : public engine::TUnZIP {
 public:
  explicit FuzzUnZIP(const std::string& file) {
    ArchiveFile = file;
    ArcType = engine::TArcType::ZIP;
    ArchiveStart = 1;
  }
};

int MemoryFile() {
  static int fd = memfd_create("zip-fuzz", 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = MemoryFile();
  if (fd < 0 || ftruncate(fd, 0) != 0) __builtin_trap();
  for (size_t done = 0; done < size;) {
    ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) __builtin_trap();
    done += static_cast<size_t>(n);
  }
  FuzzUnZIP z("/proc/self/fd/" + std::to_string(fd));
  z.TestOnly = true;
  z.SetExtractDir("/nonexistent-fuzz-target/");
  z.UseStoredDirs = true;
  z.Passwords = {"a", "secret"};
  int prompts = 0;
  z.OnGetPassword = [&](engine::TAwkMain*, const std::string&, std::string& pw, bool& again) {
    pw = "b";
    again = ++prompts < 5;
  };
  z.ExtractEntries();
  return 0;
}
