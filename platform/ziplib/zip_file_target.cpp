/*
 * Serves libzip as the source behind FileTarget: the old archive, if any, is read with pread from
 * in_ and the new one written with pwrite into fd_, each side with its own position. Errors go
 * into error_, which Source sets up before libzip can call the callback and which libzip fetches
 * with ZIP_SOURCE_ERROR. Committing and removal only set flags, so what happens to the file
 * afterwards is up to the owner.
 */
#include "platform/ziplib/zip_file_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/ziplib/zip_api.h"

namespace ziplib {

// error_ is finalized only if Source set it up; in_ is owned and closed here, fd_ is not.
FileTarget::~FileTarget() {
  if (errorReady_) Zip().zip_error_fini(&error_);
  if (in_ >= 0) ::close(in_);
}

// Reads at readPos_ and advances it by what was read; a short read is returned as it is and 0
// marks the end of the file.
zip_int64_t FileTarget::Read(void* data, zip_uint64_t len) {
  for (;;) {
    const ssize_t n = ::pread(in_, data, len, static_cast<off_t>(readPos_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Zip().zip_error_set(&error_, ZIP_ER_READ, errno);
      return -1;
    }
    readPos_ += static_cast<uint64_t>(n);
    return n;
  }
}

// Source may be called more than once; error_ is set up only the first time.
zip_source_t* FileTarget::Source(zip_error_t* error) {
  if (!errorReady_) Zip().zip_error_init(&error_);
  errorReady_ = true;
  return Zip().zip_source_function_create(Callback, this, error);
}

// Loops until all `len` bytes are written; a write of zero bytes counts as a full disk. end_ keeps
// the furthest byte: writing 100 bytes, seeking to 10 and writing 5 leaves pos_ 15 and end_ 100.
zip_int64_t FileTarget::Write(const void* data, zip_uint64_t len) {
  const auto* p = static_cast<const char*>(data);
  zip_uint64_t done = 0;
  while (done < len) {
    const ssize_t w = ::pwrite(fd_, p + done, len - done, static_cast<off_t>(pos_ + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      Zip().zip_error_set(&error_, ZIP_ER_WRITE, w < 0 ? errno : ENOSPC);
      return -1;
    }
    done += static_cast<zip_uint64_t>(w);
  }
  pos_ += len;
  end_ = std::max(end_, pos_);
  return static_cast<zip_int64_t>(len);
}

zip_int64_t FileTarget::Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  FileTarget& t = *static_cast<FileTarget*>(state);
  const ZipApi& zip = Zip();
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return zip.zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
          ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
          ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
          ZIP_SOURCE_REMOVE, -1);
    // Without a file to read, read as an empty file: the archive is made anew (ZIP_TRUNCATE),
    // so libzip reads nothing of it.
    case ZIP_SOURCE_STAT: {
      // libzip's buffer must hold a whole zip_stat_t.
      if (len < sizeof(zip_stat_t)) {
        zip.zip_error_set(&t.error_, ZIP_ER_INVAL, 0);
        return -1;
      }
      auto* st = static_cast<zip_stat_t*>(data);
      zip.zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE;
      st->size = 0;
      if (t.in_ >= 0) {
        struct stat fs;
        if (::fstat(t.in_, &fs) != 0) {
          zip.zip_error_set(&t.error_, ZIP_ER_READ, errno);
          return -1;
        }
        // The size is kept for resolving read seeks from the end.
        t.inSize_ = static_cast<uint64_t>(fs.st_size);
        st->size = t.inSize_;
      }
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
      t.readPos_ = 0;
      return 0;
    case ZIP_SOURCE_READ:
      // Without an input file every read is an immediate end of file.
      return t.in_ >= 0 ? t.Read(data, len) : 0;
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(t.readPos_);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:  // the target belongs to its owner
      return 0;
    case ZIP_SOURCE_REMOVE:  // so does the file: the owner removes it
      t.removed_ = true;
      return 0;
    case ZIP_SOURCE_SEEK: {
      // Resolves libzip's seek request against readPos_ and inSize_; error_ is set when the
      // request is refused.
      const zip_int64_t to = zip.zip_source_seek_compute_offset(t.readPos_, t.inSize_, data, len, &t.error_);
      if (to < 0) return -1;
      t.readPos_ = static_cast<uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
      // Beginning and rolling back both empty the file, so a rolled-back write leaves no partial
      // archive in it.
      t.pos_ = t.end_ = 0;
      if (::ftruncate(t.fd_, 0) != 0) {
        zip.zip_error_set(&t.error_, ZIP_ER_WRITE, errno);
        return -1;
      }
      return 0;
    case ZIP_SOURCE_WRITE:
      return t.Write(data, len);
    case ZIP_SOURCE_SEEK_WRITE: {
      // Write seeks are resolved against end_, the length written so far.
      const zip_int64_t to = zip.zip_source_seek_compute_offset(t.pos_, t.end_, data, len, &t.error_);
      if (to < 0) return -1;
      t.pos_ = static_cast<uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(t.pos_);
    case ZIP_SOURCE_COMMIT_WRITE:
      // The data already sits in fd_, so committing only records that a new archive was written.
      t.wrote_ = true;
      return 0;
    case ZIP_SOURCE_ERROR:
      return zip.zip_error_to_data(&t.error_, data, len);
    default:
      zip.zip_error_set(&t.error_, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace ziplib
