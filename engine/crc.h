#pragma once
#include <cstddef>
#include <cstdint>

namespace engine {

// CRC-32 (reflected 0xEDB88320, as ZIP and gzip use it) and CRC-16/ARC (reflected 0xA001).
// The functions take and return the raw register: callers choose start value and final inversion.
uint32_t UpdateCrc32(uint8_t b, uint32_t crc);
void Crc32Buffer(const void* buffer, ptrdiff_t length, uint32_t& crc);
void Crc16Buffer(const void* buffer, ptrdiff_t length, uint32_t& crc);

// Convenience: the standard CRC-32 of a buffer (start all ones, inverted at the end).
uint32_t Crc32Of(const void* buffer, size_t length);

}  // namespace engine
