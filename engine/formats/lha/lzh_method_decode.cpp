#include "engine/formats/lha/lzh_method_decode.h"

#include "engine/codec/lzh_decode.h"
#include "engine/codec/lzhuf_decode.h"
#include "engine/formats/lha/comp_lha_errors.h"
#include "engine/messages.h"

namespace engine {

void DecodeLzhMethod(bool lh1, EntryInput& in, EntryOutput& out, uint64_t originalSize) {
  try {
    if (lh1) {
      Lh1Decode(in, out, originalSize);
    } else {
      LzhDecode(in, out, originalSize, kLzhLh5);
    }
  } catch (const E_RAISE& e) {
    // The engine's decoders speak in message ids; the writer has its own exceptions.
    if (e.Code == msg::BadHuffmanCode) throw ELZHBadDecodeTable(lha_text::kBadDecodeTable);
    throw ECompLHABadCRC(lha_text::kBadCrc);
  }
}

}  // namespace engine
