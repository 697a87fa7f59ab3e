#include "engine/core/entry_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "engine/core/file_mode.h"
#include "engine/core/safe_path.h"
#include "engine/crc.h"

namespace engine {

namespace {
// Writes this large are efficient as they come; smaller ones gather in the buffer.
constexpr size_t kDirectWrite = 64 * 1024;

std::atomic<bool> g_cancelRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the cancel request is set from signal handlers");

int WriteErrorId(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG ? msg::DiskFull : msg::WriteError; }
}  // namespace

void RequestCancel() noexcept { g_cancelRequested.store(true, std::memory_order_relaxed); }
void ClearCancelRequest() noexcept { g_cancelRequested.store(false, std::memory_order_relaxed); }
namespace {
// The tests of what a signal leaves behind stop a writer at a chosen point of its run, with no
// timing involved: PARCELON_TEST_SIGNAL="N:SIG" raises SIG at the Nth stop check of the process
// (every writer checks once per block of its work).
struct TestSignal {
  long at = 0;
  int sig = 0;
  std::atomic<long> checks{0};
  TestSignal() {
    if (const char* spec = std::getenv("PARCELON_TEST_SIGNAL")) {
      char* rest = nullptr;
      at = std::strtol(spec, &rest, 10);
      if (rest && *rest == ':') sig = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
    }
  }
};
}  // namespace

bool CancelRequested() noexcept {
  static TestSignal test;
  if (test.sig > 0 && test.checks.fetch_add(1, std::memory_order_relaxed) + 1 == test.at) ::raise(test.sig);
  return g_cancelRequested.load(std::memory_order_relaxed);
}

void EntrySink::Reset(Kind kind) {
  Drop();
  kind_ = kind;
  used_ = 0;
  written_ = 0;
  writeError_ = 0;
  onDisk_ = false;
  memory_.clear();
  SetCheck(crcKind_);
}

bool EntrySink::OpenFile(const OutputFolder& folder, const std::string& name, std::span<uint8_t> buffer) {
  Reset(Kind::Closed);
  if (!folder.IsOpen() || name.empty() || name.find('/') != std::string::npos) {
    errno = EINVAL;
    return false;
  }
  if (!file_.Create(folder.Share())) return false;
  name_ = name;
  kind_ = Kind::File;
  if (buffer.empty()) {
    // Left uninitialised: only bytes written into it are ever read back.
    if (!ownBuf_) ownBuf_.reset(new uint8_t[kSinkBufferSize]);
    buffer = {ownBuf_.get(), kSinkBufferSize};
  }
  buf_ = buffer;
  return true;
}

void EntrySink::OpenDiscard() { Reset(Kind::Discard); }
void EntrySink::OpenMemory() { Reset(Kind::Memory); }

void EntrySink::SetCheck(CrcKind kind) {
  crcKind_ = kind;
  crc_ = kind == CrcKind::Crc32 || kind == CrcKind::Crc32Register ? 0xFFFFFFFFu : 0;
}

uint32_t EntrySink::Crc() const { return crcKind_ == CrcKind::Crc32 ? ~crc_ : crc_; }

bool EntrySink::Flush() {
  size_t off = 0;
  while (off < used_) {
    ssize_t r = ::write(file_.Fd(), buf_.data() + off, used_ - off);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      writeError_ = WriteErrorId(r < 0 ? errno : ENOSPC);
      return false;
    }
    off += static_cast<size_t>(r);
  }
  used_ = 0;
  return true;
}

void EntrySink::Write(const uint8_t* src, size_t n) {
  if (kind_ == Kind::Closed) throw E_RAISE(msg::WriteError);
  if ((cancel_ && *cancel_) || CancelRequested()) throw E_RAISE(msg::UserAborted);
  const bool over = n > limit_ - written_;
  if (over) n = static_cast<size_t>(limit_ - written_);
  switch (crcKind_) {
    case CrcKind::Crc32:
    case CrcKind::Crc32Register:
      Crc32Buffer(src, static_cast<ptrdiff_t>(n), crc_);
      break;
    case CrcKind::Crc16:
      Crc16Buffer(src, static_cast<ptrdiff_t>(n), crc_);
      break;
    case CrcKind::None:
      break;
  }
  written_ += n;
  if (kind_ == Kind::Memory) {
    memory_.insert(memory_.end(), src, src + n);
  } else if (kind_ == Kind::File) {
    // Small entries stay whole in the buffer until Commit, so they can be handed over.
    if (!onDisk_ && BeforeDisk && (used_ + n >= buf_.size() || (used_ == 0 && n >= kDirectWrite))) {
      onDisk_ = true;
      BeforeDisk();
    }
    while (n > 0) {
      if (used_ == 0 && n >= kDirectWrite) {
        // Large pieces (inflate hands over up to 256 KB at a time) go out directly, not copied.
        ssize_t r = ::write(file_.Fd(), src, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) throw E_RAISE(WriteErrorId(r < 0 ? errno : ENOSPC));
        src += r;
        n -= static_cast<size_t>(r);
        continue;
      }
      size_t k = std::min(n, buf_.size() - used_);
      std::memcpy(buf_.data() + used_, src, k);
      used_ += k;
      src += k;
      n -= k;
      if (used_ == buf_.size() && !Flush()) throw E_RAISE(writeError_);
    }
  }
  if (OnWritten) OnWritten(written_);
  if (OnTick) OnTick();
  if (over) throw E_RAISE(limitError_);
}

int EntrySink::Commit(std::optional<int64_t> mtime, std::optional<mode_t> mode) {
  if (kind_ == Kind::Discard || kind_ == Kind::Memory) return 0;
  if (kind_ != Kind::File) return msg::WriteError;
  const int fd = file_.Fd();
  int err = Flush() ? 0 : writeError_;
  // A stored mode is often just what the file was made with.
  if (!err && mode && (*mode & 0777) != file_.CreatedMode() && !ApplyModeIfKept(fd, *mode & 0777))
    err = msg::WriteError;
  if (!err && mtime) {
    struct timespec ts[2];
    ts[0].tv_sec = static_cast<time_t>(*mtime);
    ts[0].tv_nsec = 0;
    ts[1] = ts[0];
    ::futimens(fd, ts);  // a file system without times still keeps the data
  }
  if (!err) {
    if (int e = file_.Publish(name_)) err = WriteErrorId(e);
  }
  if (err) {
    Drop();
    return err;
  }
  kind_ = Kind::Closed;
  return 0;
}

bool EntrySink::HeldWhole(size_t limit) const {
  return kind_ == Kind::File && writeError_ == 0 && used_ == written_ && used_ <= limit;
}

void EntrySink::HandOverTo(EntrySink& to) {
  to.Reset(Kind::Closed);
  to.file_ = std::move(file_);
  to.name_ = std::move(name_);
  // Kept where a memory sink keeps its bytes: the buffer is exactly their size.
  to.memory_.assign(buf_.data(), buf_.data() + used_);
  to.buf_ = {to.memory_.data(), used_};
  to.used_ = used_;
  to.written_ = written_;
  to.kind_ = Kind::File;
  used_ = 0;
  kind_ = Kind::Closed;
}

void EntrySink::Drop() {
  file_.Drop();
  kind_ = Kind::Closed;
}

}  // namespace engine
