#pragma once
#include <string>
#include <string_view>

namespace engine {

// Names stored in archives are bytes: valid UTF-8 is taken as it stands, anything else is
// read as code page 437 (the DOS character set most archivers wrote) and converted to UTF-8.
std::string ArchiveNameToUtf8(std::string_view raw);

bool IsValidUtf8(std::string_view s);

}  // namespace engine
