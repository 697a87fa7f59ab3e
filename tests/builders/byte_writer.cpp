/*
 * Provides fixed-width text fields, in-place little-endian patches that throw through at() when
 * out of range, and DOS date-time packing.
 */
#include "tests/builders/byte_writer.h"

namespace testbuild {

ByteWriter& ByteWriter::Fixed(std::string_view s, size_t n) {
  s = s.substr(0, n);
  Bytes(s);
  return Zeros(n - s.size());
}

void ByteWriter::Patch16(size_t at, uint32_t v) {
  out_.at(at) = static_cast<char>(v & 0xFF);
  out_.at(at + 1) = static_cast<char>((v >> 8) & 0xFF);
}

void ByteWriter::Patch32(size_t at, uint32_t v) {
  Patch16(at, v & 0xFFFF);
  Patch16(at + 2, v >> 16);
}

uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  // Seconds are stored halved, so 59 is written as 29 and reads back as 58.
  const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

}  // namespace testbuild
