#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/codec/entry_io.h"

namespace engine {

class Inflater;

// What a ZIP method decoder needs to know of its entry.
struct ZipMethodParams {
  uint16_t method = 0;
  uint16_t flags = 0;         // general-purpose flag (implode's dictionary and tree bits)
  uint64_t unpackedSize = 0;  // declared size (ends the legacy methods)
};

// True when ZipDecoder has a decoder for the method; checked before any output is made.
bool ZipMethodSupported(uint16_t method);

// Decodes entries by their method. One object serves a whole run, so the decoders' buffers
// are made once, not per entry.
class ZipDecoder {
 public:
  ZipDecoder();
  ~ZipDecoder();
  // Throws E_RAISE: UnsupportedMethod for a method without a decoder, or the decoder's own
  // error (and whatever `out` throws).
  void Decode(const ZipMethodParams& p, EntryInput& in, EntryOutput& out);

 private:
  void CopyStored(EntryInput& in, EntryOutput& out);
  std::vector<uint8_t> copyBuffer_;
  std::unique_ptr<Inflater> inflater_;  // about 1 MB of buffers: made at the first deflated entry
};

}  // namespace engine
