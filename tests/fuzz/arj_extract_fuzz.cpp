// Fuzz target: the ARJ extractor's whole walk over arbitrary bytes, in test mode. Volume parts
// are looked up beside /proc/self/fd and never found, so a split entry ends the run.
#include "engine/formats/arj/unarj.h"
#include "tests/fuzz/memory_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::RunExtractorOn<engine::TUnARJ>(data, size, engine::TArcType::ARJ);
  return 0;
}
