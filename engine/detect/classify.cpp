/*
 * Maps a 32-bit signature to an archive type through the format rows, and keeps only all-digit
 * text.
 */
#include "engine/core/format_rows.h"
#include "engine/detect/detect.h"

namespace engine {

TArcType ClassifySignature(int mode, uint32_t v, int64_t& start) {
  const bool plain = mode == 1;
  for (const FormatRow& row : FormatRows()) {
    if (!row.signature) continue;
    switch (row.signature(v, start)) {
      case SignatureMatch::None: continue;
      // The first row that matches wins and may move start; mode 1 takes its plain type.
      case SignatureMatch::Archive: return plain ? row.plain : row.inProgram;
      case SignatureMatch::KnownProgram: return row.inProgram;
    }
  }
  return TArcType::Unknown;
}

std::string DigitsOnly(const std::string& text) {
  // Any other character empties the result.
  for (char c : text)
    if (c < '0' || c > '9') return {};
  return text;
}

}  // namespace engine
