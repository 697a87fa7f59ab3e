#pragma once
#include <cstdint>
#include <vector>

#include "engine/codec/huffman_table.h"
#include "engine/core/entry_io.h"

namespace engine {

// The LZ77 method with static Huffman blocks that LHA calls -lh5- (and -lh4-, -lh6-, -lh7-), which
// ARJ (methods 1 to 3), ZOO (method 2) and BH (method 1) use as well. The callers differ only in
// the dictionary size and in the width of the position-table count.
struct LzhParams {
  unsigned dictBits;      // distances reach 2^dictBits back; dictBits + 1 position codes
  unsigned posCountBits;  // width of the position-table count in a block header
};

constexpr LzhParams kLzhLh4{12, 4};
constexpr LzhParams kLzhLh5{13, 4};
constexpr LzhParams kLzhZoo{13, 4};
constexpr LzhParams kLzhArj{16, 5};
constexpr LzhParams kLzhBh{13, 4};

// Decodes one stream from `in` into `out`, exactly `originalSize` bytes: a match that would run
// past that size is cut. A block whose size field is 0 ends the stream early (the bytes produced
// so far stay written). Decryption, CRCs and progress belong to `in` and `out`.
//
// Failures throw E_RAISE:
//   msg::BadHuffmanCode  a code-length table that is not a complete code, or a count, code
//                        length or zero run that does not fit the format's tables
//   msg::ReadError       the compressed bytes ended before the stream did
// Whatever `in` or `out` throws passes through. Returns the number of bytes written.
//
// One decoder keeps its buffers (about 400 KB) between streams.
class LzhDecoder {
 public:
  LzhDecoder();
  uint64_t Decode(EntryInput& in, EntryOutput& out, uint64_t originalSize, const LzhParams& params);

 private:
  friend class LzhRun;
  std::vector<uint8_t> window_;
  HuffmanTable charTable_, posTable_, lengthTable_;
};

// One stream with a fresh decoder.
uint64_t LzhDecode(EntryInput& in, EntryOutput& out, uint64_t originalSize, const LzhParams& params);

}  // namespace engine
