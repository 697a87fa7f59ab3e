// Fuzz target: inflate on arbitrary bytes, checked against zlib. Whatever zlib decodes we must
// decode to the same bytes; we may accept more (distances before the first byte, 287/288 and
// 31/32 lengths) but must then stay within the output limit.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/codec/inflate.h"
#include "engine/messages.h"

namespace {

constexpr size_t kLimit = 8u << 20;

// zlib's raw inflate into `out` (kLimit bytes); false when zlib refuses the stream.
bool ZlibInflate(const uint8_t* data, size_t size, uint8_t* out, size_t& produced) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = const_cast<uint8_t*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(kLimit);
  const int rc = inflate(&z, Z_FINISH);
  produced = z.total_out;
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::Inflater inflater;  // kept, as an extractor keeps it: no state may leak
  engine::MemoryInput in(data, size);
  engine::MemoryOutput out;
  bool ours = true;
  try {
    inflater.Inflate(in, out, kLimit);
  } catch (const engine::E_RAISE& e) {
    if (e.Code != engine::msg::BadBlock && e.Code != engine::msg::IncompleteCodeSet) __builtin_trap();
    ours = false;
  }
  if (out.bytes.size() > kLimit) __builtin_trap();
  static std::vector<uint8_t> ref(kLimit);
  size_t produced = 0;
  if (ZlibInflate(data, size, ref.data(), produced)) {
    if (!ours || out.bytes.size() != produced ||
        (produced && std::memcmp(out.bytes.data(), ref.data(), produced) != 0))
      __builtin_trap();
  }
  return 0;
}
