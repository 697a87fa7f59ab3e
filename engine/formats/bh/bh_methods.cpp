/*
 * Maps BH method numbers to decoders: stored entries are copied, and Fuse entries go through the
 * cached LZH decoder with the BH parameters.
 */
#include "engine/formats/bh/bh_methods.h"

#include "engine/codec/lzh_decode.h"
#include "engine/formats/bh/bh_header.h"

namespace engine {

namespace {

void FuseMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache& cache) {
  cache.Get<LzhDecoder>().Decode(in, out, r.unpackedSize, kLzhBh);
}

const MethodEntry kBhMethods[] = {{kBhMethodStored, CopyStoredMethod}, {kBhMethodFuse, FuseMethod}};

}  // namespace

std::span<const MethodEntry> BhMethods() { return kBhMethods; }

}  // namespace engine
