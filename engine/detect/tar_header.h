#pragma once
#include <cstdint>

namespace engine {

// True when a 512-byte tar header's stored checksum (octal, bytes 148..155) equals the sum of
// its bytes with the checksum field counted as blanks. Both the unsigned sum (POSIX) and the
// signed one (some old tars) are accepted. An all-zero block has no digits and fails.
bool TarHeaderChecksumValid(const uint8_t* header);

}  // namespace engine
