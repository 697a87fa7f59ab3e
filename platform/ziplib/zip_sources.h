#pragma once
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/ziplib/zip_specs.h"

// Turns the plain names of FilesToProcess into the files (and folder entries) an add stores.

namespace ziplib {

class TZipLibrary;

struct SourceFile {
  std::string path;    // as found: the pattern's own spelling, joined with the names below it
  std::string stored;  // the entry name; folders end with "/"
  std::time_t mtime = 0;
  uint64_t size = 0;
  mode_t mode = 0;
  bool folder = false;
  dev_t device = 0;    // which file it is, to tell two files of one stored name apart
  ino_t inode = 0;
};

// Fills `out` in a stable order (specs in order, folder contents by name). Missing names are
// skipped; the archive itself, non-regular files and, while searching, hidden names (unless
// IncludeHiddenFiles) are left out. Returns zrSameName when two different files would get one
// entry name, else zrOk.
int CollectSources(const TZipLibrary& lib, const SpecSet& specs, std::vector<SourceFile>& out);

}  // namespace ziplib
