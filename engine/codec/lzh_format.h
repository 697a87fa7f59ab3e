#pragma once

#include <cstdint>

namespace engine {

// lh1: a 4 KB dictionary and matches of 3 to 60 bytes.
inline constexpr uint32_t kLh1Window = 4096;
inline constexpr uint32_t kLh1MinMatch = 3;
inline constexpr uint32_t kLh1MaxMatch = 60;

// lh5, lh6, lh7: matches of 3 to 256 bytes, and a 19-symbol code for the code lengths.
inline constexpr uint32_t kLzhMinMatch = 3;
inline constexpr uint32_t kLzhMaxMatch = 256;
inline constexpr unsigned kLzhLengthCodes = 19;

}  // namespace engine
