#pragma once
#include <span>

#include "engine/codec/method_table.h"

namespace engine {

// The BH methods this engine decodes: 0 stored, 1 Fuse (the LZH static-Huffman method with a
// 13-bit dictionary). Method 2 is named by listers but its coding is not known: it is refused.
std::span<const MethodEntry> BhMethods();

}  // namespace engine
