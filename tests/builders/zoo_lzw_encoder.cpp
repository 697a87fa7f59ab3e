/*
 * Encodes bytes with ZOO's LZW. A map from (prefix code, next byte) to code drives a greedy
 * longest match. emit writes each code at the width the decoder will expect, tracked by a mirror
 * of the decoder's table count.
 */
#include "tests/builders/zoo_lzw_encoder.h"

#include <map>
#include <utility>

#include "tests/builders/bit_writer.h"

namespace testenc {

std::vector<uint8_t> EncodeZooLzw(const std::vector<uint8_t>& data, size_t clearEvery, bool endCode) {
  constexpr unsigned kClear = 256, kEnd = 257, kFirst = 258, kTable = 8192;
  BitWriter out;
  std::map<std::pair<unsigned, uint8_t>, unsigned> table;
  unsigned next = kFirst;  // the encoder's next free code
  // The decoder adds each string one code later than the encoder; its code width follows its
  // own count, which these mirror.
  unsigned width = 9, decoderNext = kFirst;
  bool decoderFirst = true;
  size_t sinceClear = 0;
  auto emit = [&](unsigned code) {
    out.Put(code, width);
    // The clear code itself goes out at the old width; only the codes after it start again at 9
    // bits.
    if (code == kClear) {
      width = 9;
      decoderNext = kFirst;
      decoderFirst = true;
      return;
    }
    if (decoderFirst) {
      decoderFirst = false;
      return;
    }
    // The decoder's count starts at 258, so after the 254th code that follows the first, the count
    // reaches 512 and the width becomes 10.
    if (decoderNext < kTable && ++decoderNext >= (1u << width) && width < 13) ++width;
  };
  auto clear = [&] {
    emit(kClear);
    table.clear();
    next = kFirst;
    sinceClear = 0;
  };

  clear();
  size_t i = 0;
  while (i < data.size()) {
    unsigned w = data[i++];
    while (i < data.size()) {
      auto it = table.find({w, data[i]});
      if (it == table.end()) break;
      w = it->second;
      ++i;
    }
    emit(w);
    ++sinceClear;
    if (i < data.size() && next < kTable) table[{w, data[i]}] = next++;
    if (next >= kTable || (clearEvery && sinceClear >= clearEvery)) clear();
  }
  if (endCode) emit(kEnd);
  return out.Finish();
}

}  // namespace testenc
