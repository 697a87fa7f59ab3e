#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/pending_file.h"

namespace encoder {

// One plain file, read or written unbuffered (the caller buffers). A file being written has no
// name until Commit: an existing file (or a link) at the name stays as it was until the new
// file is complete, and an output that is closed without Commit leaves nothing behind.
class CFileStream {
 public:
  CFileStream() = default;
  ~CFileStream() { Close(); }
  CFileStream(const CFileStream&) = delete;
  CFileStream& operator=(const CFileStream&) = delete;

  // 0, or the system's error number.
  int OpenRead(const std::string& name);
  // Without overwrite an existing file (or link) is refused (EEXIST). The decoded mode of an
  // encoded file is never applied: new files get the usual 0666 less the umask.
  int OpenWrite(const std::string& name, bool overwrite);
  // Gives a file being written its name, replacing what is there (a link at the name is
  // replaced, never followed). 0, or -9 when that failed (nothing is left then).
  int Commit();
  // Bytes read, 0 at the end of the file, -1 on failure.
  int64_t Read(void* dst, size_t n);
  // 0, or -7 when the write failed or was short.
  int Write(const void* src, size_t n);
  // 0, or -9 when closing failed. A file being written is dropped.
  int Close();
  int64_t Size() const;
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;  // the pending file's descriptor while writing
  engine::PendingFile pending_;
  std::string name_;  // what Commit names it
};

}  // namespace encoder
