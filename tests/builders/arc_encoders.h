#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/codec/arc_uncrunch.h"

namespace testenc {

// ARC's run-length packing: runs of 3 to 255 equal bytes become byte, 0x90, count; a 0x90 byte
// becomes 0x90, 0.
std::vector<uint8_t> Rle90Pack(const std::vector<uint8_t>& data);

// Crunching (methods 5 to 7): LZW with 12-bit codes naming slots of the hashed string table,
// two codes to three bytes.
std::vector<uint8_t> Crunch(const std::vector<uint8_t>& data, engine::CrunchHash hash);

// One entry of a test ARC archive: `plain` is packed with `method` (1 and 2 stored, 3 packed,
// 5 to 7 crunched); method 1 gets the short header without the original size.
struct ArcEntrySpec {
  std::string name;
  uint8_t method = 2;
  std::vector<uint8_t> plain;
};

// Packs an entry's data by its method; false for a method the encoders do not make.
bool PackArcEntry(uint8_t method, const std::vector<uint8_t>& plain, std::vector<uint8_t>& packed);

// Headers, data and the end mark; dates fixed at 1 June 2021 12:00.
std::vector<uint8_t> BuildArc(const std::vector<ArcEntrySpec>& entries);

}  // namespace testenc
