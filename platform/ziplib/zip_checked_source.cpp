/*
 * Builds a libzip function source over a heap-allocated Checked state; libzip drives it through
 * Callback, and ZIP_SOURCE_FREE deletes the state. Each open reopens the file by path and compares
 * it with the size and mtime the caller recorded, at open and again at end of data. A mismatch
 * fails with ZIP_ER_CHANGED and stores the first changed path in the caller's string.
 */
#include "platform/ziplib/zip_checked_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ziplib/zip_api.h"

namespace ziplib {

bool StillAsFound(int fd, uint64_t size, std::time_t mtime) {
  struct stat st;
  // The size must match exactly and the mtime to the second.
  return ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) == size && st.st_mtime == mtime;
}

namespace {

struct Checked {
  std::string path;
  uint64_t size = 0;
  std::time_t mtime = 0;
  // Points at the caller's string, which must outlive the source.
  std::string* changed = nullptr;
  int fd = -1;
  uint64_t read = 0;
  zip_error_t error;
};

zip_int64_t Fail(Checked& c, int zipError, int systemError) {
  Zip().zip_error_set(&c.error, zipError, systemError);
  return -1;
}

zip_int64_t Changed(Checked& c) {
  if (c.changed->empty()) *c.changed = c.path;
  return Fail(c, ZIP_ER_CHANGED, 0);
}

zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  Checked& c = *static_cast<Checked*>(state);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return Zip().zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_STAT: {
      // Stat answers from the recorded size and time, not from the file, so libzip plans the entry
      // as the add found it.
      if (len < sizeof(zip_stat_t)) return Fail(c, ZIP_ER_INVAL, 0);
      auto* st = static_cast<zip_stat_t*>(data);
      Zip().zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      st->size = c.size;
      st->mtime = c.mtime;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
      c.fd = ::open(c.path.c_str(), O_RDONLY | O_CLOEXEC);
      if (c.fd < 0) return Fail(c, ZIP_ER_OPEN, errno);
      c.read = 0;
      if (!StillAsFound(c.fd, c.size, c.mtime)) return Changed(c);
      return 0;
    case ZIP_SOURCE_READ: {
      ssize_t n;
      do n = ::read(c.fd, data, len);
      while (n < 0 && errno == EINTR);
      if (n < 0) return Fail(c, ZIP_ER_READ, errno);
      c.read += static_cast<uint64_t>(n);
      // With size 10: reads of 6 then 6 give 12 > 10, a change; reads of 6 then 0 give 6 != 10 at
      // end of data, also a change.
      if (c.read > c.size || (n == 0 && (c.read != c.size || !StillAsFound(c.fd, c.size, c.mtime)))) return Changed(c);
      return n;
    }
    case ZIP_SOURCE_CLOSE:
      if (c.fd >= 0) ::close(c.fd);
      c.fd = -1;
      return 0;
    case ZIP_SOURCE_ERROR:
      return Zip().zip_error_to_data(&c.error, data, len);
    case ZIP_SOURCE_FREE:
      if (c.fd >= 0) ::close(c.fd);
      Zip().zip_error_fini(&c.error);
      // FREE is the last command libzip sends, so the state is deleted here.
      delete &c;
      return 0;
    default:
      return Fail(c, ZIP_ER_OPNOTSUPP, 0);
  }
}

}  // namespace

zip_source_t* CheckedFileSource(zip_t* za, const std::string& path, uint64_t size, std::time_t mtime,
                                std::string& changed) {
  auto* c = new Checked;
  c->path = path;
  c->size = size;
  c->mtime = mtime;
  c->changed = &changed;
  Zip().zip_error_init(&c->error);
  zip_source_t* src = Zip().zip_source_function(za, Callback, c);
  // A refused source never receives FREE, so its state is freed here.
  if (!src) {
    Zip().zip_error_fini(&c->error);
    delete c;
  }
  return src;
}

}  // namespace ziplib
