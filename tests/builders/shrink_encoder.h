#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testenc {

struct ShrinkOptions {
  // Force a partial clear after this many codes (0: only when the code table is full).
  size_t clearEvery = 0;
};

// ZIP method 1 (shrink): LZW, 9..13 bit codes, widening and partial clears through code 256.
// The encoder keeps the decoder's table exactly (including the code the decoder defines one step
// late), so it also emits codes that are being defined (the KwKwK case).
std::vector<uint8_t> Shrink(const std::vector<uint8_t>& data, const ShrinkOptions& options = {});

}  // namespace testenc
