// Fuzz target: the self-extractor converter over arbitrary bytes, output kept in memory.
// Detection decides as it does for a real program; the ZIP and ARJ rewrites also run from the
// first byte whatever detection says, so inputs reach them without a program header.
#include "engine/detect/detect.h"
#include "engine/sfx/sfx_arj_rebuild.h"
#include "engine/sfx/sfx_convert.h"
#include "engine/sfx/sfx_zip_rebase.h"
#include "tests/fuzz/memory_archive.h"

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ArchiveInput in;
  if (!in.Open(fuzz_support::MemoryArchive(data, size))) __builtin_trap();
  const DetectResult found = DetectArchiveIn(in, "fuzz.exe");
  SfxMemoryOutput converted;
  ConvertSfxArchive(in, {found.type, found.archiveStart, found.sfxArchiveOffset}, converted);

  // A rebuilt ARJ archive grows at most by a name terminator, an empty comment and the end mark.
  SfxMemoryOutput arj;
  if (RebuildArjArchive(in, 0, arj) == SfxStatus::Converted && arj.Bytes().size() > size + 6) __builtin_trap();

  // Last, as its second pass replaces the in-memory file: a rebased ZIP archive never grows,
  // and rebasing it again changes nothing.
  SfxMemoryOutput zip;
  if (RebaseZipArchive(in, 0, zip) == SfxStatus::Converted) {
    if (zip.Bytes().size() > size) __builtin_trap();
    const std::vector<uint8_t> once = zip.Bytes();
    ArchiveInput again;
    if (!again.Open(fuzz_support::MemoryArchive(once.data(), once.size()))) __builtin_trap();
    SfxMemoryOutput twice;
    if (RebaseZipArchive(again, 0, twice) != SfxStatus::Converted || twice.Bytes() != once) __builtin_trap();
  }
  return 0;
}
