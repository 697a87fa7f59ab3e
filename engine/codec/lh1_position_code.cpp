/*
 * Builds the position-code table on the first call and returns the same table afterwards.
 */
#include "engine/codec/lh1_position_code.h"

namespace engine {

const Lh1PositionCode& GetLh1PositionCode() {
  static const Lh1PositionCode table = [] {
    Lh1PositionCode t{};
    const unsigned perLength[][2] = {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}};
    unsigned symbol = 0, code = 0, previous = 3;
    for (const auto& [len, n] : perLength) {
      // Appending zero bits when the length grows keeps the codes canonical: the one 3-bit code is
      // 000, and the 4-bit codes start at 0010.
      code <<= (len - previous);
      previous = len;
      for (unsigned k = 0; k < n; ++k, ++symbol, ++code) {
        t.length[symbol] = static_cast<uint8_t>(len);
        t.code[symbol] = static_cast<uint8_t>(code);
      }
    }
    return t;
  }();
  return table;
}

}  // namespace engine
