// Fuzz target: explode on arbitrary bytes. The first byte gives the general-purpose flag bits 1
// and 2, the next two the declared size.
#include <cstddef>
#include <cstdint>

#include "engine/codec/explode.h"
#include "engine/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint16_t flags = data[0] & 6;
  uint64_t declared = data[1] | data[2] << 8;
  engine::MemoryInput in(data + 3, size - 3);
  engine::MemoryOutput out;
  int warnings = 0;
  try {
    engine::Explode(in, out, declared, flags, [&](const std::string&) { ++warnings; });
  } catch (const engine::E_RAISE& e) {
    if (e.Code != engine::msg::BadBlock) __builtin_trap();
  }
  if (out.bytes.size() > declared || warnings > 1) __builtin_trap();
  return 0;
}
