/*
 * Maps libzip errors onto zip result codes and holds a ZipHandle's archive and the FileTarget it
 * writes through. Open lets libzip write and rename by itself, while Create and OpenInto route
 * writing through a FileTarget by way of OpenOverTarget. For OpenInto, Close writes into the
 * pending file and PutInPlace then publishes it, removes the archive, or drops it. Each opening
 * method calls Discard first, which frees both the archive and the target, so a handle can be
 * opened again.
 */
#include "platform/ziplib/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/core/path_parts.h"
#include "engine/core/replace_file.h"
#include "platform/ziplib/zip_library.h"

namespace ziplib {

int ResultOfZipError(int zipCode, int systemErrno) {
  switch (zipCode) {
    case ZIP_ER_OK:
      return zrOk;
    case ZIP_ER_NOENT:
      return zrNotFound;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_MULTIDISK:
      return zrCorrupt;
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_EOF:
      return zrBadData;
    case ZIP_ER_MEMORY:
      return zrMemory;
    case ZIP_ER_CANCELLED:
      return zrAborted;
    case ZIP_ER_INVAL:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_RDONLY:
      return zrParameter;
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
      // Only write-side failures look at errno: ENOSPC or EDQUOT give zrDiskFull, any other errno
      // gives zrFileIO.
      return systemErrno == ENOSPC || systemErrno == EDQUOT ? zrDiskFull : zrFileIO;
    case ZIP_ER_READ:
    case ZIP_ER_CHANGED:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
    case ZIP_ER_OPEN:
    case ZIP_ER_REMOVE:
      return zrFileIO;
    default:
      return zrInternal;
  }
}

int ResultOfZipError(const zip_error_t* error) {
  return ResultOfZipError(Zip().zip_error_code_zip(error), Zip().zip_error_code_system(error));
}

int ZipHandle::Open(const std::string& path, int flags) {
  Discard();
  if (!LoadZipApi()) return zrLibraryMissing;
  // libzip writes a new file and renames it over the archive, which the folder's permissions
  // allow even when the archive's own do not: an archive its user may not write is refused.
  if (!(flags & ZIP_RDONLY) && ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
    return zrFileIO;
  int code = 0;
  za_ = Zip().zip_open(path.c_str(), flags, &code);
  if (za_) return zrOk;
  // A missing file is reported as zrNotFound rather than as a generic I/O failure.
  if (code == ZIP_ER_OPEN && errno == ENOENT) return zrNotFound;
  return ResultOfZipError(code, errno);
}

int ZipHandle::Create(int fd) {
  Discard();
  if (!LoadZipApi()) return zrLibraryMissing;
  target_ = std::make_unique<FileTarget>(fd);
  return OpenOverTarget(ZIP_CREATE | ZIP_TRUNCATE);
}

int ZipHandle::OpenOverTarget(int flags) {
  zip_error_t error;
  Zip().zip_error_init(&error);
  int result = zrOk;
  zip_source_t* src = target_->Source(&error);
  if (!src) {
    result = ResultOfZipError(&error);
  } else if (!(za_ = Zip().zip_open_from_source(src, flags, &error))) {
    result = ResultOfZipError(&error);
    // libzip keeps the source only when the open succeeds, so on failure it is freed here.
    Zip().zip_source_free(src);
  }
  Zip().zip_error_fini(&error);
  // An open that fails with no error recorded still yields zrInternal, never zrOk without an
  // archive.
  return za_ || result != zrOk ? result : zrInternal;
}

int ZipHandle::OpenInto(const std::string& path, engine::PendingFile& out) {
  Discard();
  if (!LoadZipApi()) return zrLibraryMissing;
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) return zrFileIO;
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno == ENOENT ? zrNotFound : ResultOfZipError(ZIP_ER_OPEN, errno);
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return zrFileIO;
  }
  // The stamp of the file as read, which PutInPlace checks against when the caller passes no
  // stamp.
  opened_ = engine::StampOfStat(st);
  if (!out.CreateIn(engine::FolderOf(path), st.st_mode & 0777, true)) {
    const int err = errno;
    ::close(in);
    return ResultOfZipError(ZIP_ER_TMPOPEN, err);
  }
  target_ = std::make_unique<FileTarget>(out.Fd(), in);
  const int result = OpenOverTarget(0);
  if (!za_) {
    // On failure the target and the new file both go, so no half-made file is left beside the
    // archive.
    target_.reset();
    out.Drop();
  }
  return result;
}

int ZipHandle::PutInPlace(engine::PendingFile& out, const std::string& path,
                          std::optional<engine::FileStamp>& stamp) {
  if (!target_) return zrInternal;
  engine::FileStamp expected = stamp ? *stamp : opened_;
  int err = 0;
  if (target_->Removed()) {
    out.Drop();
    // libzip removed every entry: the old archive is deleted only if it still shows the expected
    // stamp, and the cleared stamp is what a set `stamp` receives.
    err = engine::RemoveIfStamp(path, expected);
    expected = {};
  } else if (target_->Wrote()) {
    err = out.PublishOver(engine::NameOf(path), expected);
  } else {
    out.Drop();
    return zrOk;
  }
  // The error is an errno, mapped as a rename failure so that ENOSPC becomes zrDiskFull.
  if (err) return ResultOfZipError(ZIP_ER_RENAME, err);
  if (stamp) stamp = expected;
  return zrOk;
}

int ZipHandle::Close() {
  if (!za_) return zrOk;
  if (Zip().zip_close(za_) == 0) {
    za_ = nullptr;
    return zrOk;
  }
  // A failed zip_close leaves the archive open, so its error is read before Discard frees it.
  int result = ResultOfZipError(Zip().zip_get_error(za_));
  Discard();
  return result == zrOk ? zrInternal : result;
}

void ZipHandle::Discard() {
  if (za_) Zip().zip_discard(za_);
  za_ = nullptr;
  target_.reset();
}

}  // namespace ziplib
