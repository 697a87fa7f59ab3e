// Fuzz target: the ARC decoders on arbitrary bytes. The first byte picks the method (1 to 9),
// the next two the declared size.
#include <cstddef>
#include <cstdint>

#include "engine/formats/arc/arc_methods.h"
#include "engine/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint8_t method = static_cast<uint8_t>(1 + data[0] % 9);
  uint64_t declared = data[1] | data[2] << 8;
  engine::MemoryInput in(data + 3, size - 3);
  engine::MemoryOutput out;
  try {
    engine::ArcDecode(method, in, out, declared);
  } catch (const engine::E_RAISE&) {
  }
  if (out.bytes.size() > declared) __builtin_trap();
  return 0;
}
