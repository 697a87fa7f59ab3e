#pragma once
#include <zip.h>

#include <memory>
#include <string>

#include "platform/ziplib/zip_api.h"
#include "platform/ziplib/zip_file_target.h"

// A libzip archive handle that is discarded unless closed, and the one mapping from libzip's
// errors to the zip result codes.

namespace ziplib {

int ResultOfZipError(const zip_error_t* error);
int ResultOfZipError(int zipCode, int systemErrno);

class ZipHandle {
 public:
  ZipHandle() = default;
  ~ZipHandle() { Discard(); }
  ZipHandle(const ZipHandle&) = delete;
  ZipHandle& operator=(const ZipHandle&) = delete;

  // Opens `path` with libzip flags, loading libzip first; returns a zip result code
  // (zrLibraryMissing when libzip cannot be loaded, zrNotFound for a missing file unless
  // ZIP_CREATE is given).
  int Open(const std::string& path, int flags);
  // A new, empty archive written straight into `fd` (a file of the caller's, which it removes
  // on failure): no temporary file and no rename.
  int Create(int fd);
  // Writes the changes (libzip writes a temporary file beside the archive and renames it, so a
  // failure leaves the original as it was); returns a zip result code.
  int Close();
  void Discard();
  zip_t* get() const { return za_; }
  int LastResult() { return za_ ? ResultOfZipError(Zip().zip_get_error(za_)) : 0; }

 private:
  zip_t* za_ = nullptr;
  std::unique_ptr<FileTarget> target_;  // what Create writes through; outlives za_
};

}  // namespace ziplib
