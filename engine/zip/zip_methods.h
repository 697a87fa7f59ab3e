#pragma once
#include <cstdint>

#include "engine/codec/entry_io.h"

namespace engine {

// What a ZIP method decoder needs to know of its entry.
struct ZipMethodParams {
  uint16_t method = 0;
  uint16_t flags = 0;          // general-purpose flag (implode's dictionary and tree bits)
  uint64_t unpackedSize = 0;   // declared size (ends the legacy methods)
};

// True when DecodeZipEntry has a decoder for the method; checked before any output is made.
bool ZipMethodSupported(uint16_t method);

// Decodes one entry's packed bytes. Throws E_RAISE: UnsupportedMethod for a method without a
// decoder, or the decoder's own error.
void DecodeZipEntry(const ZipMethodParams& p, EntryInput& in, EntryOutput& out);

}  // namespace engine
