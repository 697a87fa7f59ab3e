// Fuzz target: the GZIP extractor (every member, trailers checked) over arbitrary bytes, in
// test mode.
#include "engine/formats/gzip/ungzip.h"
#include "tests/fuzz/memory_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::RunExtractorOn<engine::TUnGZIP>(data, size, engine::TArcType::GZip);
  return 0;
}
