#pragma once
// The signature tests of the format table's rows: each looks at the first four bytes of an
// archive (or of what follows a program) as one little-endian value.
#include <cstdint>

#include "engine/core/format_rows.h"

namespace engine {

SignatureMatch ZipSignature(uint32_t v, int64_t& start);
SignatureMatch CabSignature(uint32_t v, int64_t& start);
SignatureMatch Zip250Signature(uint32_t v, int64_t& start);
SignatureMatch BhSignature(uint32_t v, int64_t& start);
SignatureMatch HaSignature(uint32_t v, int64_t& start);
SignatureMatch GzipSignature(uint32_t v, int64_t& start);
SignatureMatch ArjSignature(uint32_t v, int64_t& start);
SignatureMatch ZooSignature(uint32_t v, int64_t& start);
SignatureMatch LzhSignature(uint32_t v, int64_t& start);
SignatureMatch RarSignature(uint32_t v, int64_t& start);
SignatureMatch PakSignature(uint32_t v, int64_t& start);
// Also one self-extracting ARC program, known by its bytes: its archive sits at 7717.
SignatureMatch ArcSignature(uint32_t v, int64_t& start);

}  // namespace engine
