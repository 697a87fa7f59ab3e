#pragma once
#include <string>

namespace engine {

// True when both paths name the same file (device and inode), whatever the spelling.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace engine
