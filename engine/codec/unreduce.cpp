/*
 * Expands data packed in two stages: a follower-set stage turns bits into bytes, and a run stage
 * turns those bytes into literals and window matches. Expand first reads the 256 follower sets,
 * then picks each byte's set by the byte before it: a 0 flag selects an index into that set, and a
 * 1 flag (or an empty set) means 8 literal bits follow. Byte 144 starts a match whose next bytes
 * carry length and distance, split by `factor`; 144 followed by 0 stands for 144 itself. Input
 * that ends early stops decoding without an error, and FlushAfter writes what was produced.
 */
#include "engine/codec/unreduce.h"

#include <array>
#include <memory>

#include "engine/codec/bit_reader.h"
#include "engine/codec/window_output.h"
#include "engine/messages.h"

namespace engine {
namespace {

constexpr size_t kReduceWindow = 4096;
constexpr unsigned kMaxFollowers = 32;
constexpr uint8_t kMarker = 144;

struct FollowerSet {
  unsigned size = 0;
  std::array<uint8_t, kMaxFollowers> bytes{};
};

// Bits of an index into a follower set of n bytes (n in 1..32).
unsigned IndexBits(unsigned n) {
  // Starting at 1 gives a one-byte set a one-bit index; n = 5 takes 3 bits.
  unsigned b = 1;
  while ((1u << b) < n) ++b;
  return b;
}

// Reads the 256 follower sets (last byte 255 first); false when the input ends inside them.
bool ReadFollowerSets(BitReader& bits, std::array<FollowerSet, 256>& sets) {
  for (int i = 255; i >= 0; --i) {
    if (!bits.NeedBits(6)) return false;
    unsigned n = bits.ReadBits(6);
    if (n > kMaxFollowers) throw E_RAISE(msg::BadBlock);
    sets[i].size = n;
    for (unsigned j = 0; j < n; ++j) {
      if (!bits.NeedBits(8)) return false;
      sets[i].bytes[j] = static_cast<uint8_t>(bits.ReadBits(8));
    }
  }
  return true;
}

// The next symbol of the follower-set stage; false when the input ends.
bool NextSymbol(BitReader& bits, const FollowerSet& set, uint8_t& symbol) {
  if (set.size != 0) {
    if (!bits.NeedBits(1)) return false;
    if (bits.ReadBits(1) == 0) {
      unsigned b = IndexBits(set.size);
      if (!bits.NeedBits(b)) return false;
      unsigned index = bits.ReadBits(b);
      if (index >= set.size) throw E_RAISE(msg::BadBlock);
      symbol = set.bytes[index];
      return true;
    }
  }
  if (!bits.NeedBits(8)) return false;
  symbol = static_cast<uint8_t>(bits.ReadBits(8));
  return true;
}

void Expand(BitReader& bits, WindowOutput& out, int factor) {
  auto sets = std::make_unique<std::array<FollowerSet, 256>>();
  if (!ReadFollowerSets(bits, *sets)) return;
  // The low 8 - factor bits of the byte after a marker hold the length; with factor 2 the mask is
  // 0x3F.
  const unsigned mask = 0xFFu >> factor;
  enum { Plain, AfterMarker, ExtraLength, Distance } state = Plain;
  unsigned v = 0, length = 0;
  uint8_t last = 0;
  while (!out.Done()) {
    uint8_t s;
    if (!NextSymbol(bits, (*sets)[last], s)) return;
    // The next set is chosen by this stage's last symbol, including marker and length bytes, not
    // by the last output byte.
    last = s;
    switch (state) {
      case Plain:
        if (s == kMarker) state = AfterMarker;
        else out.Put(s);
        break;
      case AfterMarker:
        if (s == 0) {
          out.Put(kMarker);
          state = Plain;
        } else {
          v = s;
          length = v & mask;
          state = length == mask ? ExtraLength : Distance;
        }
        break;
      case ExtraLength:
        length += s;
        state = Distance;
        break;
      case Distance:
        // With factor 2, v = 0x45 and s = 0x10: length 5 + 3 = 8, distance (1 << 8) + 16 + 1 =
        // 273.
        out.CopyMatch(((v >> (8 - factor)) << 8) + s + 1, length + 3);
        state = Plain;
        break;
    }
  }
}

}  // namespace

void Unreduce(EntryInput& in, EntryOutput& out, uint64_t uncompressedSize, int factor) {
  if (factor < 1 || factor > 4) throw E_RAISE(msg::UnsupportedMethod);
  BitReader bits(in);
  WindowOutput window(out, kReduceWindow, uncompressedSize);
  window.FlushAfter([&] {
    if (uncompressedSize != 0) Expand(bits, window, factor);
  });
}

}  // namespace engine
