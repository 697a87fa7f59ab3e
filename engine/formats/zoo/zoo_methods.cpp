/*
 * Table of ZOO method numbers to decoder adapters. Method 1 decodes with no cached state. Method 2
 * takes its LzhDecoder from the DecoderCache and runs it in the kLzhZoo variant.
 */
#include "engine/formats/zoo/zoo_methods.h"

#include "engine/codec/lzh_decode.h"
#include "engine/codec/zoo_lzw.h"

namespace engine {

namespace {

void ZooLzwMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache&) {
  ZooLzwDecode(in, out, r.unpackedSize);
}

void ZooLzhMethod(const DecodeRequest& r, EntryInput& in, EntryOutput& out, DecoderCache& cache) {
  cache.Get<LzhDecoder>().Decode(in, out, r.unpackedSize, kLzhZoo);
}

const MethodEntry kZooMethods[] = {{0, CopyStoredMethod}, {1, ZooLzwMethod}, {2, ZooLzhMethod}};

}  // namespace

std::span<const MethodEntry> ZooMethods() { return kZooMethods; }

}  // namespace engine
