// Fuzz target: the BH extractor's whole walk over arbitrary bytes, in test mode, with one
// password listed so encrypted entries are decrypted and decoded too.
#include "engine/formats/bh/unbh.h"
#include "tests/fuzz/memory_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::RunExtractorOn<engine::TUnBH>(data, size, engine::TArcType::BH,
                                              [](engine::TUnBH& x) { x.Passwords = {"pw"}; });
  return 0;
}
