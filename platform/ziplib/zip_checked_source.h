#pragma once
#include <zip.h>

#include <cstdint>
#include <ctime>
#include <string>

// A libzip source for one file of an add that fails (ZIP_ER_CHANGED) when the file is no longer
// the one the add found: its size or time differ when it is opened or once it is read, or it
// ends before that size or goes on past it. libzip's own file source reads to the end, whatever
// that is, and would store a torn copy as a good entry.

namespace ziplib {

// nullptr when libzip refuses the source (its error is then set on `za`). On a change the
// file's path goes to `changed` (when that is still empty).
zip_source_t* CheckedFileSource(zip_t* za, const std::string& path, uint64_t size, std::time_t mtime,
                                std::string& changed);

// Whether an open file still has the size and time the add found.
bool StillAsFound(int fd, uint64_t size, std::time_t mtime);

}  // namespace ziplib
