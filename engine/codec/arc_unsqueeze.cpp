#include "engine/codec/arc_unsqueeze.h"

#include <array>
#include <vector>

#include "engine/codec/bit_reader.h"
#include "engine/messages.h"

namespace engine {

namespace {

constexpr int kMaxNodes = 256;
constexpr int kEndCode = -257;  // leaf of the end of the data; leaf -1 - b stands for byte b

using Tree = std::array<std::array<int16_t, 2>, kMaxNodes>;

// Codes up to kLookupBits long are decoded by one look-up of that many bits; longer ones walk
// the tree from the node the look-up reached.
constexpr unsigned kLookupBits = 12;

struct Lookup {
  enum Kind : uint8_t { Byte, End, Node };
  uint16_t value = 0;  // the byte, or the node to go on from
  uint8_t length = 0;  // bits taken
  Kind kind = End;
};

// Fills the table for the codes below `node`, which `code` (its `depth` bits) leads to. The
// walk stops at kLookupBits, so a tree whose children loop back still fills it once over.
void FillLookup(const Tree& tree, std::vector<Lookup>& table, int node, unsigned depth, unsigned code) {
  for (unsigned side = 0; side < 2; ++side) {
    const int child = tree[node][side];
    const unsigned c = code | side << depth, d = depth + 1;
    if (child >= 0 && d < kLookupBits) {
      FillLookup(tree, table, child, d, c);
      continue;
    }
    Lookup e;
    e.length = static_cast<uint8_t>(d);
    if (child >= 0) {
      e.kind = Lookup::Node;
      e.value = static_cast<uint16_t>(child);
    } else if (child != kEndCode) {
      e.kind = Lookup::Byte;
      e.value = static_cast<uint16_t>(-child - 1);
    }
    for (unsigned i = c; i < table.size(); i += 1u << d) table[i] = e;
  }
}

int ReadWord(BitReader& bits) {
  if (!bits.NeedBits(16)) throw E_RAISE(msg::InvalidDecodeTree);
  return static_cast<int16_t>(bits.ReadBits(16));
}

// One code by walking the tree a bit at a time (long codes, and the last bytes of each input
// chunk). False at the end code or when the input ends inside the code.
bool DecodeSlow(const Tree& tree, BitReader& bits, ArcOutput& out) {
  int at = 0;
  for (;;) {
    if (!bits.NeedBits(1)) return false;
    const int child = tree[at][bits.ReadBits(1)];
    if (child >= 0) {
      at = child;
      continue;
    }
    if (child == kEndCode) return false;
    out.Put(static_cast<uint8_t>(-child - 1));
    return true;
  }
}

}  // namespace

void ArcUnsqueeze(EntryInput& in, ArcOutput& out) {
  BitReader bits(in);
  const int count = ReadWord(bits);
  if (count < 0 || count > kMaxNodes) throw E_RAISE(msg::InvalidDecodeTree);
  Tree tree{};
  tree[0] = {kEndCode, kEndCode};
  for (int n = 0; n < count; ++n) {
    for (int side = 0; side < 2; ++side) {
      int child = ReadWord(bits);
      // A child is a node of this tree or a leaf; anything else would index past the table.
      if (child >= count || child < kEndCode) throw E_RAISE(msg::InvalidDecodeTree);
      tree[n][side] = static_cast<int16_t>(child);
    }
  }
  std::vector<Lookup> table(size_t{1} << kLookupBits);
  FillLookup(tree, table, 0, 0, 0);
  // A local pointer: the bytes stored below could alias the vector's own.
  const Lookup* const lookup = table.data();

  out.FlushAfter([&] {
    while (!out.Full()) {
      uint8_t* const start = out.Space(ArcOutput::kMaxSpace);
      uint8_t* o = start;
      const uint8_t* const stop = out.SpaceEnd();
      const uint8_t* const inEnd = bits.BufferEnd();
      BitReader::Cursor c = bits.Save();
      while (o < stop) {
        if (c.count < kLookupBits) {
          if (inEnd - c.p < 8) break;
          c.Refill();
        }
        const Lookup e = lookup[c.Peek(kLookupBits)];
        if (e.kind != Lookup::Byte) break;
        *o++ = static_cast<uint8_t>(e.value);
        c.Drop(e.length);
      }
      bits.Restore(c);
      out.Commit(static_cast<size_t>(o - start));
      if (o == stop) continue;
      if (!DecodeSlow(tree, bits, out)) return;
    }
  });
}

}  // namespace engine
