#include "engine/formats/sfx/sfx_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "engine/core/entry_sink.h"
#include "engine/core/shared_routines.h"

namespace engine {

bool SfxMemoryOutput::Write(const uint8_t* src, size_t n) {
  bytes_.insert(bytes_.end(), src, src + n);
  written_ += n;
  return true;
}

bool SfxFileOutput::Open(const std::string& target) {
  Discard();
  target_ = target;
  // Hidden and random beside the target, so the rename stays on one file system.
  const std::string stem = ExtractFilePath(target) + "." + ExtractFileName(target) + ".";
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem;
    for (int i = 0; i < 6; ++i) name += kChars[pick() % (sizeof kChars - 1)];
    name += ".tmp";
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_ = name;
      written_ = 0;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool SfxFileOutput::Write(const uint8_t* src, size_t n) {
  // A cancelled run stops at its next write and leaves nothing behind.
  if (fd_ < 0 || CancelRequested()) return false;
  while (n > 0) {
    ssize_t w = ::write(fd_, src, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    src += w;
    n -= static_cast<size_t>(w);
    written_ += static_cast<uint64_t>(w);
  }
  return true;
}

bool SfxFileOutput::Commit() {
  if (fd_ < 0) return false;
  const bool synced = ::fsync(fd_) == 0;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  // A stop asked for while the data went to disk still leaves the target as it was.
  if (!synced || !closed || CancelRequested() || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    Discard();
    return false;
  }
  temp_.clear();
  return true;
}

void SfxFileOutput::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace engine
