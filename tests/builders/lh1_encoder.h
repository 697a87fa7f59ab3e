#pragma once
#include <cstdint>
#include <vector>

namespace testenc {

// Test-only -lh1- (LZHUF) encoder: greedy matches of 3 to 60 bytes within 4 KB, symbols through
// the engine's adaptive tree, positions through the fixed upper-six-bit code. Checked once with
// `lhasa t` (check_lzh_samples.sh) before the decoder tests trust it.
std::vector<uint8_t> EncodeLh1(const std::vector<uint8_t>& data);

}  // namespace testenc
