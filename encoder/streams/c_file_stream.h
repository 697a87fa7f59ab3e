#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace encoder {

// One plain file, read or written unbuffered (the caller buffers).
class CFileStream {
 public:
  CFileStream() = default;
  ~CFileStream() { Close(); }
  CFileStream(const CFileStream&) = delete;
  CFileStream& operator=(const CFileStream&) = delete;

  // 0, or the system's error number.
  int OpenRead(const std::string& name);
  // Without overwrite an existing file is refused (EEXIST). The decoded mode of an encoded file
  // is never applied: new files get the usual 0666 less the umask.
  int OpenWrite(const std::string& name, bool overwrite);
  // Bytes read, 0 at the end of the file, -1 on failure.
  int64_t Read(void* dst, size_t n);
  // 0, or -7 when the write failed or was short.
  int Write(const void* src, size_t n);
  // 0, or -9 when closing failed (a late write error surfaces here on some file systems).
  int Close();
  int64_t Size() const;
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace encoder
