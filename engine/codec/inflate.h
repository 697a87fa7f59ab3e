#pragma once
#include <cstdint>
#include <memory>

#include "engine/codec/huffman_table.h"
#include "engine/core/entry_io.h"

namespace engine {

// Decoder for raw Deflate streams (RFC 1951): ZIP method 8 and GZIP members.
//
// The stream is decoded until the block with the last-block flag has ended; input after it is
// ignored. Output goes to `out` in large chunks; the last 32 KB are kept as the window. A
// distance that reaches before the first byte of the stream copies zero bytes (the window
// starts zero-filled), as archives made by old encoders may rely on it.
//
// Failures throw E_RAISE:
//   msg::BadBlock          block type 3; stored LEN not the complement of NLEN; an invalid code
//                          in a fixed block; input used up before the last block ended;
//                          output beyond `outputLimit`
//   msg::IncompleteCodeSet a dynamic block's code set that is incomplete or over-subscribed;
//                          a run of code lengths past the end; an invalid code in a dynamic block
//   msg::BadLengths        more literal/length or distance lengths than the alphabets hold
// Invalid codes are literal/length codes 286 and 287, distance codes 30 and 31, and bit patterns
// that no code of an incomplete set uses. Whatever `out` throws passes through.
//
// Input the source holds in memory already (EntryInput::ReadInPlace) is decoded where it lies.
// One object keeps its buffers (about 350 KB) between streams; decode many entries with one.
class Inflater {
 public:
  Inflater();
  // Returns the number of bytes written to `out`.
  uint64_t Inflate(EntryInput& in, EntryOutput& out, uint64_t outputLimit = UINT64_MAX);

  // Compressed bytes the last Inflate call took from its input (a partly used last byte counts).
  uint64_t InputUsed() const { return inputUsed_; }

 private:
  friend class InflateRun;
  std::unique_ptr<uint8_t[]> inBuf_, outBuf_;
  HuffmanTable fixedLit_, fixedDist_, lit_, dist_, codeLengths_;
  uint64_t inputUsed_ = 0;
  bool windowDirty_ = false;  // the window holds bytes of an earlier stream
};

// One stream with a fresh decoder.
uint64_t Inflate(EntryInput& in, EntryOutput& out, uint64_t outputLimit = UINT64_MAX);

// Which fast loop the decoders run: the best one the processor allows (the default), or the
// plain one that any processor runs. Tests switch to Plain so that loop is checked everywhere.
enum class InflateLoop { Best, Plain };
void SetInflateLoop(InflateLoop loop);

}  // namespace engine
