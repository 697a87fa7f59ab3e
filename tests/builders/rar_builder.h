#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testbuild {

// One block of a RAR 1.5-4 archive in the file-header layout. `data` is written as the
// packed data; the builder never compresses.
struct RarEntry {
  std::string name;
  std::string data;
  uint8_t blockType = 0x74;  // 0x74 file, 0x7A service block ("CMT", "RR" ...)
  uint8_t method = '0';      // '0' stored ... '5' best
  uint8_t versionToExtract = 20;
  uint8_t hostOs = 0;        // 0 MS-DOS, 2 Win32, 3 Unix
  uint32_t dosDateTime = 0;
  uint32_t attributes = 0x20;
  uint16_t extraFlags = 0;   // added to 0x8000 (long block); 0x08 comment, 0x400 salt, 0x1000 ext time
  std::string comment{};     // with flag 0x08: stored comment block inside the header
  std::optional<uint32_t> originalSize{};  // default: data size
};

struct RarArchive {
  std::vector<RarEntry> entries;
  std::string mainComment{};  // non-empty: old-style comment block inside the main header
  bool endBlock = true;
};

// Marker block, main header, the blocks and the end-of-archive block, with header CRCs.
std::string BuildRar4(const RarArchive& archive);

// A RAR 5 archive with a main header and an end header, no files.
std::string BuildRar5Empty();

}  // namespace testbuild
