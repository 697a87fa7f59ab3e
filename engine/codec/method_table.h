#pragma once
// Decoders chosen by table, one table per format: a format lists the methods it decodes as
// {its method id, decode function}; the extractor looks the entry's method up before it makes
// any output (nullptr: "Unsupported compression method") and then calls the function.
//
//   const MethodEntry kLhaMethods[] = {{kLh0, CopyStoredMethod}, {kLh5, DecodeLh5}, ...};
//   const MethodEntry* m = FindMethod(kLhaMethods, id);
//   if (!m) { ...25200...; continue; }
//   m->decode(DecodeRequest{unpacked, flags}, input, sink, decoders);
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/entry_io.h"

namespace engine {

// What a decoder needs to know of its entry besides its bytes.
struct DecodeRequest {
  uint64_t unpackedSize = 0;  // the declared size: ends the methods that do not mark their end
  uint32_t flags = 0;         // format flags the method reads (ZIP implode: dictionary and trees)
  int variant = 0;            // the method's own parameter (reduce factor, LZH window bits ...)
  std::function<void(const std::string&)> warn;  // a decoder's warnings (the run reports them)
};

// Decoder state made at first use and kept for the rest of a run, so per-entry work does not
// reallocate large buffers. Any default-constructible type serves as a key.
class DecoderCache {
 public:
  template <class T>
  T& Get() {
    // A run uses one or two decoders: a short list searched by type beats hashing its name
    // for every entry.
    const std::type_info& key = typeid(T);
    for (Item& item : items_)
      if (*item.type == key) return *static_cast<T*>(item.value.get());
    items_.push_back({&key, std::make_shared<T>()});
    return *static_cast<T*>(items_.back().value.get());
  }

 private:
  struct Item {
    const std::type_info* type;
    std::shared_ptr<void> value;
  };
  std::vector<Item> items_;
};

// Throws E_RAISE with the decoder's message id when the data is bad (and passes on whatever
// the output throws).
using DecodeFunction = void (*)(const DecodeRequest&, EntryInput&, EntryOutput&, DecoderCache&);

struct MethodEntry {
  int id;
  DecodeFunction decode;
};

inline const MethodEntry* FindMethod(std::span<const MethodEntry> table, int id) {
  for (const MethodEntry& m : table)
    if (m.id == id) return &m;
  return nullptr;
}

// Stored data: the bytes as they stand.
void CopyStoredMethod(const DecodeRequest&, EntryInput& in, EntryOutput& out, DecoderCache& cache);

}  // namespace engine
