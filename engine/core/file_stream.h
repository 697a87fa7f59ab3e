#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/entry_io.h"

namespace engine {

// A buffered file for the archive writers: reads report short counts at the end and raise
// EInOutError on errors; writes raise EWriteError when the file takes fewer bytes than given.
class FileStream {
 public:
  FileStream() = default;
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Opens an existing file for reading; false when it cannot be opened.
  bool OpenRead(const std::string& path);
  // Creates a new file that must not exist yet (O_EXCL) with the given permission bits.
  bool CreateNew(const std::string& path, mode_t mode);
  // Takes over a descriptor open for reading and writing (closed on failure too).
  bool AdoptDescriptor(int fd);
  bool IsOpen() const { return f_ != nullptr; }

  size_t Read(void* dst, size_t n);
  // Reads exactly n bytes; false on a short read.
  bool ReadExact(void* dst, size_t n) { return Read(dst, n) == n; }
  void Write(const void* src, size_t n);
  void Seek(uint64_t pos);
  uint64_t Position();
  uint64_t Size();
  // Flushes and cuts the file at the current position (data left behind by a rewritten entry).
  void TruncateHere();
  // Flushes and closes; raises EWriteError when the data did not reach the file.
  void Close();
  // Closes without caring for errors (clean-up paths).
  void Discard();
  int Descriptor() const;

 private:
  std::FILE* f_ = nullptr;
  bool writing_ = false;
  int64_t readSize_ = -1;  // the size of a file opened for reading, when known
  int64_t readPos_ = 0;    // the position of a file opened for reading
};

// The stream as the codecs' output (the archive being written).
class LhaFileOutput : public EntryOutput {
 public:
  explicit LhaFileOutput(FileStream& file) : file_(file) {}
  void Write(const uint8_t* src, size_t n) override { file_.Write(src, n); }

 private:
  FileStream& file_;
};

}  // namespace engine
