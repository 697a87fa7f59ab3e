#pragma once
#include <cstdint>
#include <optional>

#include "engine/core/byte_source.h"

namespace engine {

// True when the bytes begin an ELF file (7F "ELF").
bool IsElfHeader(const uint8_t* head, size_t n);

// Where an ELF program's own bytes end: the furthest end of its headers, program segments,
// sections and section header table. Bytes past it (an appended archive) are no part of the
// program. No value when the header is not a well-formed ELF header or a table lies outside
// the file. Reads only what the header names; nothing is mapped or run.
std::optional<int64_t> ElfImageEnd(ByteSource& src);

}  // namespace engine
