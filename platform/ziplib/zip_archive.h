#pragma once
#include <zip.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/core/file_stamp.h"
#include "engine/core/pending_file.h"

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
  // Opens the existing archive at `path` for changes, which Close writes as a whole into `out`,
  // a new file of ours beside it with the archive's mode (libzip's own temporary file would be
  // renamed over the archive by libzip): nothing is ever renamed over the archive but by
  // PutInPlace. Refuses an archive its user may not write.
  int OpenInto(const std::string& path, engine::PendingFile& out);
  // Writes the changes; returns a zip result code.
  int Close();
  // After Close of an archive opened with OpenInto: the new archive takes the archive's name
  // only while it shows `stamp` (unset: the file OpenInto read), or the archive goes when libzip
  // removed every entry; nothing happens when nothing changed. On success a set `stamp` becomes
  // the new file's. A zip result code.
  int PutInPlace(engine::PendingFile& out, const std::string& path, std::optional<engine::FileStamp>& stamp);
  void Discard();
  zip_t* get() const { return za_; }
  int LastResult() { return za_ ? ResultOfZipError(Zip().zip_get_error(za_)) : 0; }

 private:
  // libzip over target_ (set), opened with `flags`: the zip result.
  int OpenOverTarget(int flags);
  zip_t* za_ = nullptr;
  std::unique_ptr<FileTarget> target_;  // what Create and OpenInto write through; outlives za_
  engine::FileStamp opened_;              // the archive OpenInto read
};

}  // namespace ziplib
