#pragma once
#include <string>

// Writes `first` followed by `second` into `target` (a self-extracting program: the stub, then
// the archive); true when the target exists afterwards. Both sources are opened before the
// target is touched, and the result is written to a temporary file that replaces the target
// only when complete, so an existing target survives every failure and no partial file stays.
// A target that is one of the sources (the same file under any name) is refused. The target
// gets the first file's execute bits where its read bits allow. Throws std::runtime_error on
// every failure.
bool JoinFiles(const std::string& first, const std::string& target, const std::string& second);
