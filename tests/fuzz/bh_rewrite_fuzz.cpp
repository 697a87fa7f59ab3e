// Fuzz target: the BH writer over an archive it did not make. It deletes the entries that the
// first byte's mask picks, rewriting the archive; a damaged archive is refused and left as it
// was, and a rewrite that succeeds leaves an archive the writer's own delete run takes again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/formats/bh/blak_hole.h"
#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"

namespace {

const test_support::TempFolder& Folder() {
  static const test_support::TempFolder dir{"bh_rewrite_fuzz"};
  return dir;
}

std::string Read(const std::string& file) { return test_support::ReadText(file); }

// A delete run of `mask`; whether it reported an error.
bool Delete(const std::string& file, const std::string& mask) {
  bool failed = false;
  engine::TBlakHole bh;
  bh.OnError = [&failed](engine::TAwkMain*, const std::string&, const std::string&, int) { failed = true; };
  bool refused = false;
  bh.OnMessageDialog = [&refused](const std::string&) { refused = true; };
  try {
    bh.SetArchiveFile(file);
  } catch (const std::exception&) {
    return true;
  }
  if (refused || bh.GetArchiveFile().empty()) return true;
  bh.SetFileSpec({mask});
  bh.Switch = engine::TSwitch::swDelete;
  bh.ProcessArchive();  // reports through OnError, never raises
  return failed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kMasks[] = {"*.*", "A*", "*.TXT", "NONE.XYZ"};
  const std::string mask = kMasks[data[0] % (sizeof kMasks / sizeof kMasks[0])];
  const std::string file = Folder() / "fuzz.bh";
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f << bytes;
    if (!f) __builtin_trap();
  }
  if (Delete(file, mask)) {
    // A refused or failed run leaves the archive byte for byte.
    if (Read(file) != bytes) __builtin_trap();
    return 0;
  }
  // What a clean run wrote (if it still exists) is an archive the writer takes again.
  std::ifstream exists(file);
  if (exists && Delete(file, "NONE.XYZ")) __builtin_trap();
  return 0;
}
