/*
 * Maps each LHA method digit to its decoder: a stored copy, LHarc's adaptive Huffman, or the
 * cached LzhDecoder run with lh4 or lh5 parameters.
 */
#include "engine/formats/lha/lha_methods.h"

#include "engine/codec/lzh_decode.h"
#include "engine/codec/lzhuf_decode.h"

namespace engine {

namespace {

void Lh1Method(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache&) {
  Lh1Decode(in, out, r.unpackedSize);
}

// One instantiation per parameter set, so each table entry names its own function.
template <const LzhParams& Params>
void LzhMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache& cache) {
  cache.Get<LzhDecoder>().Decode(in, out, r.unpackedSize, Params);
}

const MethodEntry kLhaMethods[] = {
    {'0', CopyStoredMethod}, {'1', Lh1Method}, {'4', LzhMethod<kLzhLh4>}, {'5', LzhMethod<kLzhLh5>}};

}  // namespace

std::span<const MethodEntry> LhaMethods() { return kLhaMethods; }

}  // namespace engine
