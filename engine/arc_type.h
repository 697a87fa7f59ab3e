#pragma once
#include <cstdint>
#include <string_view>

namespace engine {

// Archive types as detection reports them; the order is part of the interface.
enum class TArcType : uint8_t {
  NA, Unsupported, FileError, Unknown, ARJ, ArjExe, ARC, ArcExe, BH, BHExe, CAB, GZip, HA,
  LHA, LZH, LzhExe, PAK, PakExe, RAR, RarExe, TAR, ZIP, ZipExe, Zip250, Zip250Exe, ZOO
};

std::string_view ArcTypeName(TArcType t);

}  // namespace engine
