#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/byte_source.h"

namespace engine {

// Reads string resources (type RT_STRING) from a Windows program file without running or
// mapping it: the portable stand-in for loading a program as a data-only module.
// All offsets come from the file and are checked before use; the directory walk follows a
// fixed three levels (type, block, language), so a hostile resource tree cannot loop.
class PeStringResources {
 public:
  explicit PeStringResources(ByteSource& src);

  // False when the file is not a PE image with a resource table (a DOS program, say).
  bool Loadable() const { return loadable_; }

  // String id: the text, cut at maxChars characters (and at a NUL), as 8-bit text; characters
  // outside ASCII become '?'. No value when the string is missing.
  std::optional<std::string> Get(uint32_t id, size_t maxChars) const;

 private:
  struct Section {
    uint32_t va, size, rawPtr, rawSize;
  };
  // File offset of n bytes at a relative virtual address, or -1 when they are not all in the file.
  int64_t RvaToOffset(uint32_t rva, uint32_t n) const;
  // Offset (within the resource table) of the entry with the given id in a directory at dirOff;
  // the entry's raw OffsetToData, or no value.
  std::optional<uint32_t> FindEntry(uint32_t dirOff, uint32_t id, bool anyId) const;
  bool ReadRes(uint32_t resOff, void* dst, uint32_t n) const;

  ByteSource& src_;
  bool loadable_ = false;
  uint32_t resRva_ = 0;
  std::vector<Section> sections_;
};

}  // namespace engine
