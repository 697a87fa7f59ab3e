#pragma once
#include <string>
#include <string_view>

namespace engine {

// Turns a name stored in an archive into a relative path that cannot leave the folder it is
// joined to: "\" and "/" both separate, a drive prefix ("C:") and leading separators go,
// ".", ".." and empty parts are dropped. The result uses "/" and may be empty, which callers
// treat as an entry that cannot be written.
std::string ConfineStoredName(std::string_view stored);

}  // namespace engine
