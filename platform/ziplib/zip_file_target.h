#pragma once
#include <zip.h>

#include <cstdint>

// A libzip source that writes a new archive straight into a file we opened ourselves. libzip's
// own file sources write a temporary file beside the target and rename it over the target, and
// name that temporary file from the cryptographic random generator, which costs more than
// writing a few entries; a file of our own that is thrown away on failure needs neither.

namespace ziplib {

class FileTarget {
 public:
  explicit FileTarget(int fd) : fd_(fd) {}
  ~FileTarget();
  FileTarget(const FileTarget&) = delete;
  FileTarget& operator=(const FileTarget&) = delete;

  // The source over this target (the archive opened on it owns the source; the target must
  // outlive the archive); nullptr with `error` set when libzip refuses it.
  zip_source_t* Source(zip_error_t* error);

 private:
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd);
  zip_int64_t Write(const void* data, zip_uint64_t len);

  int fd_;
  uint64_t pos_ = 0;   // where the next write goes
  uint64_t end_ = 0;   // the length written so far
  zip_error_t error_{};
  bool errorReady_ = false;
};

}  // namespace ziplib
