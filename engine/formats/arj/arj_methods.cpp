#include "engine/formats/arj/arj_methods.h"

#include "engine/codec/arj_fastest.h"

namespace engine {

namespace {

void FastestMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache&) {
  ArjDecodeFastest(in, out, r.unpackedSize);
}

const MethodEntry kArjMethods[] = {
    {0, CopyStoredMethod},
    {4, FastestMethod},
};

}  // namespace

std::span<const MethodEntry> ArjMethods() { return kArjMethods; }

}  // namespace engine
