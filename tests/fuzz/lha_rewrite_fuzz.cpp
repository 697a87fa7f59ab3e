// Fuzz target: the LHA writer over an archive it did not make. It scans the archive, verifies
// every entry and deletes the entries that the first byte's mask picks, rewriting the archive.
// A cut archive is never rewritten, and a rewrite that succeeds leaves an archive the writer
// reads back with the entries it kept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/byte_source.h"
#include "engine/formats/lha/comp_lha.h"
#include "engine/formats/lha/lha_header.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"

namespace {

const test_support::TempFolder& Folder() {
  static const test_support::TempFolder dir{"lha_rewrite_fuzz"};
  return dir;
}

void Write(const std::string& file, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) __builtin_trap();
  if (size && std::fwrite(data, 1, size, f) != size) __builtin_trap();
  std::fclose(f);
}

std::string Read(const std::string& file) { return test_support::ReadText(file); }

// Entries found by a fresh scan; -1 when the scan fails.
long Scan(const std::string& file) {
  engine::TCompLHA lha;
  lha.ArchiveName = file;
  try {
    if (!lha.ScanArchive()) return -1;
  } catch (const std::exception&) {
    return -1;
  }
  return static_cast<long>(lha.EntryNames.size());
}

// Whether the walk over the headers meets an entry whose data runs past the end of the file.
bool Cut(const uint8_t* data, size_t size) {
  engine::MemorySource src(data, size);
  engine::LhaHeader h;
  for (int64_t pos = 0;;) {
    if (engine::ReadLhaHeader(src, pos, h) != engine::LhaRead::Ok) return false;
    if (h.next > src.Size()) return true;
    pos = h.next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kMasks[] = {"*.*", "A*", "*.TXT", "?", "*"};
  const std::string mask = kMasks[data[0] % (sizeof kMasks / sizeof kMasks[0])];
  const std::string file = Folder() / "fuzz.lzh";
  Write(file, data + 1, size - 1);

  const long before = Scan(file);
  {
    engine::TCompLHA lha;
    lha.ArchiveName = file;
    lha.Password = "pw";
    try {
      lha.VerifyFiles();
    } catch (const std::exception&) {
    }
  }
  engine::TCompLHA lha;
  lha.ArchiveName = file;
  lha.FilesToProcess = {mask};
  try {
    lha.DeleteFiles();
  } catch (const std::exception&) {
    // Refused: the archive is left as it was.
    if (Read(file) != std::string(reinterpret_cast<const char*>(data) + 1, size - 1)) __builtin_trap();
    return 0;
  }
  // A cut archive (an entry's data running past the end) is never rewritten, and what a rewrite
  // kept reads back, entry for entry.
  const long after = Scan(file);
  const long deleted = static_cast<long>(lha.ProcessedFiles.size());
  if (deleted > 0 && Cut(data + 1, size - 1)) __builtin_trap();
  if (before >= 0 && after != before - deleted) __builtin_trap();
  return 0;
}
