/*
 * Names archive types by their numeric value, so the table must list the names in exactly the
 * enum's order.
 */
#include "engine/arc_type.h"

#include <array>

namespace engine {

std::string_view ArcTypeName(TArcType t) {
  static constexpr std::array<std::string_view, 26> names = {
      "NA",     "Unsupported", "FileError", "Unknown", "ARJ",    "ArjExe", "ARC",       "ArcExe",
      "BH",     "BHExe",       "CAB",       "GZip",    "HA",     "LHA",    "LZH",       "LzhExe",
      "PAK",    "PakExe",      "RAR",       "RarExe",  "TAR",    "ZIP",    "ZipExe",    "Zip250",
      "Zip250Exe", "ZOO"};
  auto i = static_cast<size_t>(t);
  return i < names.size() ? names[i] : "Unknown";
}

}  // namespace engine
