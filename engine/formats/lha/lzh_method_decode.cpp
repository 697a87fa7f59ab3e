#include "engine/formats/lha/lzh_method_decode.h"

#include "engine/formats/lha/comp_lha_errors.h"

namespace engine {

void DecodeLzhMethod(bool, EntryInput&, EntryOutput&, uint64_t) {
  throw ECompLHAUnrecognizedCompressionMethod("LZH decoders not available yet");
}

}  // namespace engine
