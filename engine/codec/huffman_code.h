#pragma once
#include <cstdint>

namespace engine {

// Encoder side of canonical Huffman coding.
//
// BuildCodeLengths gives every symbol with a non-zero frequency a code length of 1..maxLength
// (maxLength >= 1, and 2^maxLength >= the number of used symbols); unused symbols get 0. With two
// or more used symbols the lengths form a complete code, which table-driven decoders require;
// a single used symbol gets length 1 (formats that send one-symbol tables specially ignore it).
void BuildCodeLengths(const uint32_t* freq, unsigned count, unsigned maxLength, uint8_t* lengths);

// Codes in canonical order: by length, then by symbol (codes[s] holds lengths[s] bits).
void AssignCanonicalCodes(const uint8_t* lengths, unsigned count, uint16_t* codes);

}  // namespace engine
