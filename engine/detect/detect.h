#pragma once
#include <cstdint>
#include <string>

#include "engine/arc_type.h"
#include "engine/core/byte_source.h"
#include "engine/core/detection_hook.h"

namespace engine {

// Full detection of a file: contents decide, the ".tar" extension helps for tar files.
// An empty path gives NA; a file that cannot be opened, or of 5 bytes or less, FileError.
DetectResult DetectArchive(const std::string& path);

// The same on bytes already at hand; name is used only for its extension.
DetectResult DetectArchiveIn(ByteSource& src, const std::string& name);

// Classifies a 4-byte little-endian signature value. mode 1: the first bytes of a plain file;
// mode 0: bytes found inside a program. One self-extracting ARC program sets start to 7717.
TArcType ClassifySignature(int mode, uint32_t v, int64_t& start);

// The text itself when it is all decimal digits, else (and for empty text) empty.
std::string DigitsOnly(const std::string& text);

}  // namespace engine
