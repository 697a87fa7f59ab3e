#pragma once
#include <span>

#include "engine/codec/method_table.h"

namespace engine {

// The ZOO methods this engine decodes: 0 stored, 1 LZW, 2 the LZH static-Huffman method.
std::span<const MethodEntry> ZooMethods();

}  // namespace engine
