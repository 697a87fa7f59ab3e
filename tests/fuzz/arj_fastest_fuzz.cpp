// Fuzz target: ARJ method 4 on arbitrary bytes. The first two bytes choose the declared size.
#include <cstddef>
#include <cstdint>

#include "engine/codec/arj_fastest.h"
#include "engine/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint64_t declared = data[0] | data[1] << 8;
  engine::MemoryInput in(data + 2, size - 2);
  engine::MemoryOutput out;
  try {
    engine::ArjDecodeFastest(in, out, declared);
  } catch (const engine::E_RAISE&) {
  }
  if (out.bytes.size() > declared) __builtin_trap();
  return 0;
}
