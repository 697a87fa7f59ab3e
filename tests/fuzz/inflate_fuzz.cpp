// Fuzz target: inflate on arbitrary bytes, checked against zlib. Whatever zlib decodes we must
// decode to the same bytes; we may accept more (distances before the first byte, 287/288 and
// 31/32 lengths) but must then stay within the output limit. Input decoded in place and input
// copied in through Read must give the same result.
#include <zlib.h>

#include <algorithm>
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

// The same bytes through Read only, in small pieces: the decoder buffers them.
class CopiedInput : public engine::EntryInput {
 public:
  CopiedInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(uint8_t* dst, size_t n) override {
    n = std::min({n, size_ - pos_, size_t{1000}});
    if (n) std::memcpy(dst, data_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_, pos_ = 0;
};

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
  {
    static engine::Inflater copying;
    CopiedInput copied(data, size);
    engine::MemoryOutput out2;
    bool ok2 = true;
    try {
      copying.Inflate(copied, out2, kLimit);
    } catch (const engine::E_RAISE&) {
      ok2 = false;
    }
    if (ok2 != ours || out2.bytes != out.bytes) __builtin_trap();
    if (ours && copying.InputUsed() != inflater.InputUsed()) __builtin_trap();
  }
  static std::vector<uint8_t> ref(kLimit);
  size_t produced = 0;
  if (ZlibInflate(data, size, ref.data(), produced)) {
    if (!ours || out.bytes.size() != produced ||
        (produced && std::memcmp(out.bytes.data(), ref.data(), produced) != 0))
      __builtin_trap();
  }
  return 0;
}
