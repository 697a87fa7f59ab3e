// Fuzz target: the TAR extractor's whole walk over arbitrary bytes, in test mode.
#include "engine/formats/tar/untar.h"
#include "tests/fuzz/memory_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    fuzz_support::RunExtractorOn<engine::TUnTAR>(data, size, engine::TArcType::TAR);
  } catch (const engine::E_RAISE&) {
    // A damaged header ends a TAR run with the error leaving the call.
  }
  return 0;
}
