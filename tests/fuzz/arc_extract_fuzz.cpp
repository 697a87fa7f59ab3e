// Fuzz target: the ARC extractor's whole walk over arbitrary bytes, in test mode.
#include "engine/formats/arc/unarc.h"
#include "tests/fuzz/memory_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::RunExtractorOn<engine::TUnARC>(data, size, engine::TArcType::ARC);
  return 0;
}
