/*
 * Maps each ZIP method number to an adapter with the shared decoder signature, which forwards the
 * request's unpacked size, and for some methods its flags or a cached decoder, to the matching
 * codec. ZipMethods hands the table out as a span. Method 7, and every number above 8, has no
 * entry.
 */
#include "engine/formats/zip/zip_methods.h"

#include "engine/codec/explode.h"
#include "engine/codec/inflate.h"
#include "engine/codec/unreduce.h"
#include "engine/codec/unshrink.h"

namespace engine {

namespace {

void UnshrinkMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache&) {
  Unshrink(in, out, r.unpackedSize);
}

// Factor is the reduction factor passed to Unreduce: methods 2 to 5 use factors 1 to 4.
template <int Factor>
void UnreduceMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache&) {
  Unreduce(in, out, r.unpackedSize, Factor);
}

void ExplodeMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache&) {
  // The entry's general-purpose flags are narrowed to 16 bits for Explode, which also gets the
  // request's warning hook.
  Explode(in, out, r.unpackedSize, static_cast<uint16_t>(r.flags), r.warn);
}

void InflateMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache& cache) {
  // The Inflater comes from the DecoderCache rather than being built for each entry.
  cache.Get<Inflater>().Inflate(in, out, r.unpackedSize);
}

const MethodEntry kZipMethods[] = {
    {0, CopyStoredMethod},    {1, UnshrinkMethod},    {2, UnreduceMethod<1>}, {3, UnreduceMethod<2>},
    {4, UnreduceMethod<3>},   {5, UnreduceMethod<4>}, {6, ExplodeMethod},     {8, InflateMethod},
};

}  // namespace

std::span<const MethodEntry> ZipMethods() { return kZipMethods; }

}  // namespace engine
