#include "engine/codec/method_table.h"

#include <vector>

namespace engine {

namespace {
// Pieces this large pass the archive's read buffer and the sink's write buffer by, so stored
// data is copied once, between two system calls.
struct CopyBuffer {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(1024 * 1024);
};
}  // namespace

void CopyStoredMethod(const DecodeRequest&, EntryInput& in, EntryOutput& out, DecoderCache& cache) {
  std::vector<uint8_t>& buf = cache.Get<CopyBuffer>().bytes;
  for (;;) {
    size_t n = in.Read(buf.data(), buf.size());
    if (n == 0) break;
    out.Write(buf.data(), n);
  }
}

}  // namespace engine
