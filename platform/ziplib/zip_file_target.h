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
  // With `in` (a descriptor the target then owns) the archive is read from that file and the
  // changed archive written into `fd`: libzip rewrites an existing archive into a file of ours
  // and never renames a file of its own over it. Without, the archive starts empty.
  explicit FileTarget(int fd, int in = -1) : fd_(fd), in_(in) {}
  ~FileTarget();
  FileTarget(const FileTarget&) = delete;
  FileTarget& operator=(const FileTarget&) = delete;

  // The source over this target (the archive opened on it owns the source; the target must
  // outlive the archive); nullptr with `error` set when libzip refuses it.
  zip_source_t* Source(zip_error_t* error);
  // Whether libzip wrote a new archive (it writes nothing when nothing changed), or asked for
  // the archive's removal (every entry deleted).
  bool Wrote() const { return wrote_; }
  bool Removed() const { return removed_; }

 private:
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd);
  zip_int64_t Write(const void* data, zip_uint64_t len);

  zip_int64_t Read(void* data, zip_uint64_t len);

  int fd_;
  int in_;
  uint64_t inSize_ = 0;
  uint64_t readPos_ = 0;
  bool wrote_ = false;
  bool removed_ = false;
  uint64_t pos_ = 0;   // where the next write goes
  uint64_t end_ = 0;   // the length written so far
  zip_error_t error_{};
  bool errorReady_ = false;
};

}  // namespace ziplib
