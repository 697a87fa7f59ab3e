#pragma once
#include <cstdint>
#include <string>

#include "engine/arc_type.h"
#include "engine/core/byte_source.h"

namespace engine {

// What detection learns about a file.
struct DetectResult {
  TArcType type = TArcType::NA;
  int64_t archiveStart = 1;      // one-based position of the archive's first byte
  int64_t archiveSize = 0;       // size of the whole file
  int64_t sfxArchiveOffset = 0;  // offset named by a program's string resource 2, else 0
};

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
