#pragma once
// Little-endian fields in any byte container of the tests (std::string, std::vector<char>,
// std::vector<uint8_t>): appended while a record is built, or written over a field of bytes
// already there (damaging a copy of an archive).
#include <cstddef>
#include <cstdint>

namespace testbuild {

template <class Bytes>
void AppendLE(Bytes& b, uint64_t v, unsigned n) {
  for (unsigned i = 0; i < n; ++i) b.push_back(static_cast<typename Bytes::value_type>((v >> (8 * i)) & 0xFF));
}
template <class Bytes>
void Append16(Bytes& b, uint32_t v) { AppendLE(b, v, 2); }
template <class Bytes>
void Append32(Bytes& b, uint32_t v) { AppendLE(b, v, 4); }

// Bounds-checked: a field outside the bytes throws instead of writing past them.
template <class Bytes>
void PutLE(Bytes& b, size_t at, uint64_t v, unsigned n) {
  for (unsigned i = 0; i < n; ++i) b.at(at + i) = static_cast<typename Bytes::value_type>((v >> (8 * i)) & 0xFF);
}
template <class Bytes>
void Put16(Bytes& b, size_t at, uint32_t v) { PutLE(b, at, v, 2); }
template <class Bytes>
void Put32(Bytes& b, size_t at, uint32_t v) { PutLE(b, at, v, 4); }

}  // namespace testbuild
