#include "engine/codec/arc_unsqueeze.h"

#include <array>

#include "engine/codec/byte_reader.h"
#include "engine/messages.h"

namespace engine {

namespace {

constexpr int kMaxNodes = 256;
constexpr int kEndCode = -257;  // leaf of the end of the data; leaf -1 - b stands for byte b

int ReadWord(ByteReader& r) {
  int lo = r.Next(), hi = r.Next();
  if (hi < 0) throw E_RAISE(msg::InvalidDecodeTree);
  return static_cast<int16_t>(lo | hi << 8);
}

}  // namespace

void ArcUnsqueeze(EntryInput& in, ArcOutput& out) {
  ByteReader r(in);
  const int count = ReadWord(r);
  if (count < 0 || count > kMaxNodes) throw E_RAISE(msg::InvalidDecodeTree);
  std::array<std::array<int16_t, 2>, kMaxNodes> node{};
  node[0] = {kEndCode, kEndCode};
  for (int n = 0; n < count; ++n) {
    for (int side = 0; side < 2; ++side) {
      int child = ReadWord(r);
      // A child is a node of this tree or a leaf; anything else would index past the table.
      if (child >= count || child < kEndCode) throw E_RAISE(msg::InvalidDecodeTree);
      node[n][side] = static_cast<int16_t>(child);
    }
  }

  out.FlushAfter([&] {
    int at = 0;
    while (!out.Full()) {
      int byte = r.Next();
      if (byte < 0) return;
      for (int bit = 0; bit < 8; ++bit, byte >>= 1) {
        int child = node[at][byte & 1];
        if (child >= 0) {
          at = child;
          continue;
        }
        if (child == kEndCode) return;
        out.Put(static_cast<uint8_t>(-child - 1));
        at = 0;
      }
    }
  });
}

}  // namespace engine
