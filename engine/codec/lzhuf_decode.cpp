#include "engine/codec/lzhuf_decode.h"

#include <array>

#include "engine/codec/bit_reader.h"
#include "engine/codec/lzh_format.h"
#include "engine/codec/lzhuf_tree.h"
#include "engine/codec/window_output.h"
#include "engine/messages.h"

namespace engine {

namespace {

// The fixed code of a position's upper six bits, indexed by the next eight stream bits: the
// upper bits and the code's length. Shorter codes cover more of the eight-bit space: 1 upper
// value per 32 slots for 3-bit codes, down to 1 per slot for 8-bit codes.
struct PositionCode {
  std::array<uint8_t, 256> upper{}, length{};
};

constexpr PositionCode MakePositionCode() {
  // Per code length 3..8: how many upper values use it.
  constexpr unsigned kValues[6] = {1, 3, 8, 12, 24, 16};
  PositionCode t;
  unsigned slot = 0, value = 0;
  for (unsigned len = 3; len <= 8; ++len) {
    const unsigned span = 1u << (8 - len);
    for (unsigned v = 0; v < kValues[len - 3]; ++v, ++value)
      for (unsigned k = 0; k < span; ++k, ++slot) {
        t.upper[slot] = static_cast<uint8_t>(value);
        t.length[slot] = static_cast<uint8_t>(len);
      }
  }
  return t;
}

constexpr PositionCode kPositionCode = MakePositionCode();

}  // namespace

void Lh1Decode(EntryInput& in, EntryOutput& out, uint64_t originalSize) {
  if (!originalSize) return;
  MsbBitReader bits(in);
  LzhufTree tree;
  WindowOutput window(out, kLh1Window, originalSize, ' ');
  window.FlushAfter([&] {
    while (!window.Done()) {
      const unsigned symbol = tree.Decode([&] { return bits.Read(1); });
      if (symbol < 256) {
        window.Put(static_cast<uint8_t>(symbol));
      } else {
        // Position: eight bits give the upper six through the fixed code; the code's remaining
        // length less two further bits complete the lower six.
        bits.Refill();
        unsigned v = bits.Bits(8);
        const unsigned upper = kPositionCode.upper[v], extra = kPositionCode.length[v] - 2u;
        v = (v << extra) | bits.Bits(extra);
        const size_t distance = ((upper << 6) | (v & 0x3F)) + 1;
        window.CopyMatch(distance, symbol - 256 + kLh1MinMatch);
      }
      if (bits.Overread()) throw E_RAISE(msg::ReadError);
    }
  });
}

}  // namespace engine
