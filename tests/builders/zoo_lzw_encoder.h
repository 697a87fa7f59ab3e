#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testenc {

// Test-only encoder for ZOO's LZW method: a clear code first, 9- to 13-bit codes least
// significant bit first, a clear code whenever the table is full (or every `clearEvery` codes
// when set, to exercise clears in mid-stream), the end code last (unless `endCode` is false).
// Checked once with `lsar -t`.
std::vector<uint8_t> EncodeZooLzw(const std::vector<uint8_t>& data, size_t clearEvery = 0, bool endCode = true);

}  // namespace testenc
