#pragma once
#include <cstdint>

namespace engine {

// The fixed code of the -lh1- method for the upper 6 bits of a match position (0..63): one code
// of 3 bits, three of 4, eight of 5, twelve of 6, twenty-four of 7 and sixteen of 8, assigned in
// canonical order. The lower 6 bits follow as they are.
struct Lh1PositionCode {
  uint8_t length[64];
  uint8_t code[64];  // `length` bits, most significant first
};
const Lh1PositionCode& GetLh1PositionCode();

}  // namespace engine
