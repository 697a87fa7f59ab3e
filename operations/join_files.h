#pragma once
#include <string>

// Writes `first` followed by `second` into `target` (replacing it); true when the target exists
// afterwards. Throws std::runtime_error when a file cannot be opened or created.
bool JoinFiles(const std::string& first, const std::string& target, const std::string& second);
