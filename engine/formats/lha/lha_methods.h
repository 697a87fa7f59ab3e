#pragma once
#include <span>

#include "engine/codec/method_table.h"

namespace engine {

// The LHA methods this engine decodes, by the digit of "-lhN-": 0 stored, 1 LHarc's adaptive
// Huffman, 4 and 5 the static-Huffman method with a 4 KB and an 8 KB dictionary.
std::span<const MethodEntry> LhaMethods();

}  // namespace engine
