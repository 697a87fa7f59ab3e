#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/byte_source.h"

namespace engine {

// The archive input file: a read-only file with 64-bit positions and a read buffer.
// Detection, the lister and every extractor read through one of these.
class ArchiveInput : public ByteSource {
 public:
  ArchiveInput() = default;
  ~ArchiveInput() override { Close(); }
  ArchiveInput(const ArchiveInput&) = delete;
  ArchiveInput& operator=(const ArchiveInput&) = delete;

  // OpenArchiveInput: true on success. Only regular files are opened (a FIFO or device would
  // block or never end).
  bool Open(const std::string& name);
  // The same over a file already open (one with no name, such as a writer's work file): reads go
  // through a descriptor of its own.
  bool OpenDescriptor(int fd);
  void Close();                        // CloseArchiveInput
  bool IsOpen() const { return fd_ >= 0; }
  // The open file (for copying ranges of it elsewhere without reading them through here).
  int Descriptor() const { return fd_; }
  int64_t Size() const override { return size_; }
  int64_t Tell() const { return pos_; }
  bool Seek(int64_t pos);  // false for a position outside 0..Size()
  // Reads up to n bytes from the current position; returns how many came (short at the end).
  size_t Read(void* dst, size_t n);
  // Reads n bytes at a position without moving the current one.
  size_t ReadAt(int64_t pos, void* dst, size_t n) override;
  bool ReadExact(void* dst, size_t n) { return Read(dst, n) == n; }
  // Reads n bytes at a position straight from the file, leaving the buffer as it is (for a
  // reader that keeps a buffer of its own).
  size_t ReadDirect(int64_t pos, void* dst, size_t n);
  using ByteSource::ReadExact;
  const std::string& Name() const { return name_; }

 private:
  size_t Fill(int64_t pos, void* dst, size_t n);
  bool Take(int fd);  // a regular file's descriptor becomes this input's (closed when it is not one)
  int fd_ = -1;
  int64_t size_ = 0;
  int64_t pos_ = 0;
  std::string name_;
  std::unique_ptr<uint8_t[]> buf_;  // made on the first buffered read, not cleared: only what
                                   // a read brings is touched
  int64_t bufStart_ = 0;
  size_t bufLen_ = 0;
};


}  // namespace engine
