#pragma once
// The CRC routines behind Crc32Buffer and Crc16Buffer, one per instruction set, so that tests
// can hold every one the processor runs against the same values. Callers use engine/crc.h.
#include <cstddef>
#include <cstdint>
#include <span>

namespace engine {

// One way of updating a raw CRC register over a buffer (the Crc32Buffer/Crc16Buffer contract,
// lengths of 0 included).
using CrcUpdate = uint32_t (*)(const uint8_t* p, size_t n, uint32_t crc);

struct CrcVariant {
  const char* name;
  bool (*supported)();  // whether this processor runs it
  CrcUpdate crc32;
  CrcUpdate crc16;
};

// Slicing by eight bytes (every processor), then the carry-less multiplication variants in
// order of preference. Crc32Buffer and Crc16Buffer use the last supported one.
std::span<const CrcVariant> CrcVariants();

// The table routines, also used by the folding ones for the head and tail of a buffer.
uint32_t Crc32Sliced(const uint8_t* p, size_t n, uint32_t crc);
uint32_t Crc16Sliced(const uint8_t* p, size_t n, uint32_t crc);

}  // namespace engine
