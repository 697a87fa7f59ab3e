#pragma once
#include <string>
#include <string_view>

namespace engine {

// Text of a name stored in an archive: valid UTF-8 is kept, anything else is read as code
// page 437 (the DOS archivers' character set) and given as UTF-8.
std::string StoredNameText(std::string_view bytes);

}  // namespace engine
