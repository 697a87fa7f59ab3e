#include "engine/codec/arj_fastest.h"

#include "engine/codec/bit_reader.h"
#include "engine/codec/window_output.h"
#include "engine/messages.h"

namespace engine {

namespace {

constexpr size_t kFastestWindow = 32 * 1024;  // holds the largest pointer (15871) with room to spare
constexpr unsigned kMaxLengthOnes = 7;
constexpr unsigned kFirstPointerWidth = 9, kLastPointerWidth = 13;

// Counts one-bits up to `limit`, stopping after the first zero bit.
unsigned CountOnes(MsbBitReader& bits, unsigned limit) {
  unsigned n = 0;
  while (n < limit) {
    if (bits.Read(1) == 0) break;
    ++n;
  }
  return n;
}

}  // namespace

void ArjDecodeFastest(EntryInput& in, EntryOutput& out, uint64_t uncompressedSize) {
  MsbBitReader bits(in);
  WindowOutput window(out, kFastestWindow, uncompressedSize);
  window.FlushAfter([&] {
    while (!window.Done()) {
      if (bits.Overread()) throw E_RAISE(msg::ReadError);  // the stream ran dry
      const unsigned n = CountOnes(bits, kMaxLengthOnes);
      const uint32_t value = (1u << n) - 1 + bits.Read(n);
      if (value == 0) {
        window.Put(static_cast<uint8_t>(bits.Read(8)));
        continue;
      }
      const uint64_t length = value + 2;
      unsigned width = kFirstPointerWidth;
      uint32_t base = 0;
      while (width < kLastPointerWidth && bits.Read(1) != 0) {
        base += 1u << width;
        ++width;
      }
      const uint32_t pointer = base + bits.Read(width);
      window.CopyMatch(pointer + 1, length);  // stops at the declared size
    }
  });
}

}  // namespace engine
