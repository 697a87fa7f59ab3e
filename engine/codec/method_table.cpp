#include "engine/codec/method_table.h"

#include <memory>

namespace engine {

namespace {
// Pieces this large pass the archive's read buffer and the sink's write buffer by, so stored
// data is copied once, between two system calls. Left uninitialised: small entries make only
// the pages they fill resident.
constexpr size_t kCopyChunk = 256 * 1024;
struct CopyBuffer {
  std::unique_ptr<uint8_t[]> bytes{new uint8_t[kCopyChunk]};
};
}  // namespace

void CopyStoredMethod(const DecodeRequest&, EntryInput& in, EntryOutput& out, DecoderCache& cache) {
  uint8_t* buf = cache.Get<CopyBuffer>().bytes.get();
  for (;;) {
    size_t n = in.Read(buf, kCopyChunk);
    if (n == 0) break;
    out.Write(buf, n);
  }
}

}  // namespace engine
