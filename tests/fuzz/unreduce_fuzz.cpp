// Fuzz target: unreduce on arbitrary bytes. The first byte picks the factor, the next two the
// declared size.
#include <cstddef>
#include <cstdint>

#include "engine/codec/unreduce.h"
#include "engine/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  int factor = 1 + data[0] % 4;
  uint64_t declared = data[1] | data[2] << 8;
  engine::MemoryInput in(data + 3, size - 3);
  engine::MemoryOutput out;
  try {
    engine::Unreduce(in, out, declared, factor);
  } catch (const engine::E_RAISE&) {
  }
  if (out.bytes.size() > declared) __builtin_trap();
  return 0;
}
