#pragma once
#include <span>

#include "engine/codec/method_table.h"

namespace engine {

// The ARJ methods the extractor decodes: 0 stored, 1 to 3 (LZH with a 64 KB dictionary),
// 4 fastest. Each produces exactly the request's unpacked size at most.
std::span<const MethodEntry> ArjMethods();

}  // namespace engine
