/*
 * Looks up an ARC entry's method byte in a table and runs its decoder. Each decoder wraps the
 * entry output in an ArcOutput, with run expansion on or off per method and bounded by the
 * unpacked size, then feeds it from the matching codec or by plain copying.
 */
#include "engine/formats/arc/arc_methods.h"

#include "engine/codec/arc_output.h"
#include "engine/codec/arc_uncrunch.h"
#include "engine/codec/arc_unlzw.h"
#include "engine/codec/arc_unsqueeze.h"
#include "engine/messages.h"

namespace engine {

namespace {

// Stored data and RLE90 alone (methods 1 to 3): read straight into the output's room.
void Copy(EntryInput& in, ArcOutput& out) {
  out.FlushAfter([&] {
    while (!out.Full()) {
      // Reads straight into the sink's free room until the input ends or the sink reports it is
      // full; FlushAfter runs the loop before flushing.
      size_t n = in.Read(out.Space(ArcOutput::kMaxSpace), ArcOutput::kMaxSpace);
      if (n == 0) return;
      out.Commit(n);
    }
  });
}

// Methods 3, 4, 6, 7 and 8 pack runs of equal bytes before their main step.
template <bool Rle>
void StoredMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache&) {
  ArcOutput sink(out, Rle, r.unpackedSize);
  Copy(in, sink);
}

void SqueezeMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache&) {
  ArcOutput sink(out, true, r.unpackedSize);
  ArcUnsqueeze(in, sink);
}

template <CrunchHash Hash, bool Rle>
void CrunchMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache&) {
  ArcOutput sink(out, Rle, r.unpackedSize);
  ArcUncrunch(in, sink, Hash);
}

void ArcLzwMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache&) {
  ArcOutput sink(out, true, r.unpackedSize);
  ArcUnLzw(in, sink, 12, true);
}

void SquashMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache&) {
  ArcOutput sink(out, false, r.unpackedSize);
  ArcUnLzw(in, sink, 13, false);
}

// Method 0 is the end marker and has no row, so it, like any byte above 9, reaches ArcDecode's
// UnsupportedMethod error.
const MethodEntry kArcMethods[] = {
    {1, StoredMethod<false>},
    {2, StoredMethod<false>},
    {3, StoredMethod<true>},
    {4, SqueezeMethod},
    {5, CrunchMethod<CrunchHash::Old, false>},
    {6, CrunchMethod<CrunchHash::Old, true>},
    {7, CrunchMethod<CrunchHash::New, true>},
    {8, ArcLzwMethod},
    {9, SquashMethod},
};

}  // namespace

std::span<const MethodEntry> ArcMethods() { return kArcMethods; }

void ArcDecode(uint8_t method, EntryInput& in, EntryOutput& out, uint64_t unpackedSize) {
  const MethodEntry* m = FindMethod(ArcMethods(), method);
  if (!m) throw E_RAISE(msg::UnsupportedMethod);
  DecoderCache cache;
  // Only the unpacked size is filled in the request. A fresh DecoderCache is made per entry, and
  // none of the ARC decoders uses it.
  m->decode(DecodeRequest{unpackedSize, 0, 0, {}}, in, out, cache);
}

}  // namespace engine
