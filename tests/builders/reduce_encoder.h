#pragma once
#include <cstdint>
#include <vector>

namespace testenc {

struct ReduceOptions {
  // Largest follower set written (0..32); 0 sends every symbol as 8 plain bits.
  unsigned maxFollowers = 32;
  // Let matches reach into the zeroed window before the first byte.
  bool zeroHistory = false;
};

// ZIP methods 2..5 (reduce, factor 1..4): 144-marker LZ77 over a 4096-byte window, then
// follower-set coding of the symbol stream.
std::vector<uint8_t> Reduce(const std::vector<uint8_t>& data, int factor,
                            const ReduceOptions& options = {});

}  // namespace testenc
