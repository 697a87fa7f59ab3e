#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace testbuild {

// Little-endian byte string under construction; archives are built as std::string.
class ByteWriter {
 public:
  ByteWriter& U8(uint32_t v) { out_.push_back(static_cast<char>(v & 0xFF)); return *this; }
  ByteWriter& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  ByteWriter& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  ByteWriter& Bytes(std::string_view s) { out_.append(s); return *this; }
  ByteWriter& Zeros(size_t n) { out_.append(n, '\0'); return *this; }
  // Text followed by a zero byte.
  ByteWriter& CStr(std::string_view s) { return Bytes(s).U8(0); }
  // Text in a fixed field, cut or padded with zeros.
  ByteWriter& Fixed(std::string_view s, size_t n);

  size_t Size() const { return out_.size(); }
  void Patch16(size_t at, uint32_t v);
  void Patch32(size_t at, uint32_t v);
  std::string& Str() { return out_; }
  const std::string& Str() const { return out_; }

 private:
  std::string out_;
};

// DOS date-time value: date in the high half, time in the low half (two-second steps).
uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace testbuild
