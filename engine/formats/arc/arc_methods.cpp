#include "engine/formats/arc/arc_methods.h"

#include <vector>

#include "engine/codec/arc_output.h"
#include "engine/codec/arc_uncrunch.h"
#include "engine/codec/arc_unlzw.h"
#include "engine/codec/arc_unsqueeze.h"
#include "engine/formats/arc/arc_header.h"
#include "engine/messages.h"

namespace engine {

namespace {

void Copy(EntryInput& in, ArcOutput& out) {
  out.FlushAfter([&] {
    std::vector<uint8_t> buf(64 * 1024);
    while (!out.Full()) {
      size_t n = in.Read(buf.data(), buf.size());
      if (n == 0) return;
      for (size_t i = 0; i < n; ++i) out.Put(buf[i]);
    }
  });
}

}  // namespace

bool ArcMethodSupported(uint8_t method) { return method >= 1 && method <= kArcLastMethod; }

void ArcDecode(uint8_t method, EntryInput& in, EntryOutput& out, uint64_t unpackedSize) {
  // Methods 3, 4, 6, 7 and 8 pack runs of equal bytes before their main step.
  const bool rle = method == 3 || method == 4 || method == 6 || method == 7 || method == 8;
  ArcOutput sink(out, rle, unpackedSize);
  switch (method) {
    case 1:
    case 2:
    case 3:
      return Copy(in, sink);
    case 4:
      return ArcUnsqueeze(in, sink);
    case 5:
    case 6:
      return ArcUncrunch(in, sink, CrunchHash::Old);
    case 7:
      return ArcUncrunch(in, sink, CrunchHash::New);
    case 8:
      return ArcUnLzw(in, sink, 12, true);
    case 9:
      return ArcUnLzw(in, sink, 13, false);
    default:
      throw E_RAISE(msg::UnsupportedMethod);
  }
}

}  // namespace engine
