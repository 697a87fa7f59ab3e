#pragma once
#include <span>

#include "engine/codec/method_table.h"

namespace engine {

// The ZIP methods this engine decodes, by the method number of the central header:
// 0 stored, 1 shrunk, 2-5 reduced, 6 imploded, 8 deflated.
std::span<const MethodEntry> ZipMethods();

}  // namespace engine
