// Fuzz target: the LZH family's decoders on arbitrary bytes. The first byte picks the decoder
// (static-Huffman with each caller's parameters, -lh1-, ZOO's LZW), the next two the declared
// size. Whatever happens, no decoder may write more than the declared size.
#include <cstddef>
#include <cstdint>

#include "engine/codec/lzh_decode.h"
#include "engine/codec/lzhuf_decode.h"
#include "engine/codec/zoo_lzw.h"
#include "engine/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const unsigned which = data[0] % 6;
  const uint64_t declared = (data[1] | data[2] << 8) * 4u;
  engine::MemoryInput in(data + 3, size - 3);
  engine::MemoryOutput out;
  static const engine::LzhParams kParams[4] = {engine::kLzhLh4, engine::kLzhLh5, engine::kLzhArj, engine::kLzhBh};
  try {
    if (which < 4)
      engine::LzhDecode(in, out, declared, kParams[which]);
    else if (which == 4)
      engine::Lh1Decode(in, out, declared);
    else
      engine::ZooLzwDecode(in, out, declared);
  } catch (const engine::E_RAISE&) {
  }
  if (out.bytes.size() > declared) __builtin_trap();
  return 0;
}
