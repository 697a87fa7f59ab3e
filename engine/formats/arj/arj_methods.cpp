#include "engine/formats/arj/arj_methods.h"

#include "engine/codec/arj_fastest.h"
#include "engine/codec/lzh_decode.h"

namespace engine {

namespace {

void FastestMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache&) {
  ArjDecodeFastest(in, out, r.unpackedSize);
}

// Methods 1 to 3 differ only in how hard arj searched; one decoder, kept for the run.
void ArjLzhMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache& cache) {
  cache.Get<LzhDecoder>().Decode(in, out, r.unpackedSize, kLzhArj);
}

const MethodEntry kArjMethods[] = {
    {0, CopyStoredMethod}, {1, ArjLzhMethod}, {2, ArjLzhMethod}, {3, ArjLzhMethod},
    {4, FastestMethod},
};

}  // namespace

std::span<const MethodEntry> ArjMethods() { return kArjMethods; }

}  // namespace engine
