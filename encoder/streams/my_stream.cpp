/*
 * Holds what every stream shares: a byte-by-byte Write over PutChar, the text-mode trimming of
 * line pieces, and progress reporting that StartProgress primes, ReportProgress advances by whole
 * steps and FinishProgress completes up to 100.
 */
#include "encoder/streams/my_stream.h"

#include "encoder/net_code.h"

namespace encoder {

int MyStream::Write(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (PutChar(p[i]) != 0) return -1;
  return error_ ? -1 : 0;
}

void MyStream::Setup(bool forReading, bool binary, TNetCode* owner, int step) {
  done_ = 0;
  binary_ = binary;
  writing_ = !forReading;
  StartProgress(owner, step);
}

bool MyStream::EndTextPiece(char* buf, size_t& n, size_t max, bool sawLineFeed) const {
  if (binary_ || n == 0) return false;
  if (sawLineFeed) {
    if (n >= 2 && buf[n - 2] == '\r') {
      buf[n - 2] = '\n';
      --n;
    }
    return false;
  }
  // Only a piece that filled max can have cut a CR LF in two: with max 4 and the piece "abc\r", n
  // becomes 3 and the result is true, so the CR is read again at the start of the next piece.
  if (n == max && n > 1 && buf[n - 1] == '\r') {
    --n;
    return true;
  }
  return false;
}

void MyStream::StartProgress(TNetCode* owner, int step) {
  owner_ = owner;
  step_ = owner ? step : 0;
  nextPercent_ = 0;
  if (owner_ && step_ > 0) {
    owner_->DoProgress(0);
    nextPercent_ = step_;
  }
}

// done * 100 / size without overflow for any 64-bit size, never above 100.
static int PercentOf(int64_t done, int64_t size) {
  if (size <= 0 || done <= 0) return 0;
  if (done >= size) return 100;
  uint64_t d = static_cast<uint64_t>(done), s = static_cast<uint64_t>(size);
  if (s <= UINT64_MAX / 100) return static_cast<int>(d * 100 / s);
  // For sizes too large for d * 100, divides by a rounded-up hundredth instead; since d < s here,
  // the result stays below 100.
  return static_cast<int>(d / (s / 100 + 1));
}

void MyStream::ReportProgress(int64_t count) {
  done_ += count;
  if (step_ <= 0 || !owner_ || nextPercent_ > 100) return;
  int percent = PercentOf(done_, size_);
  while (nextPercent_ <= percent) {
    owner_->DoProgress(nextPercent_);
    nextPercent_ += step_;
  }
}

void MyStream::FinishProgress() {
  if (!complete_ || step_ <= 0 || !owner_ || done_ == 0) return;
  while (nextPercent_ <= 100) {
    owner_->DoProgress(nextPercent_);
    nextPercent_ += step_;
  }
  // 100 itself once, also when it is no multiple of the step.
  if (nextPercent_ - step_ < 100) owner_->DoProgress(100);
  nextPercent_ = 101;
  step_ = 0;
}

}  // namespace encoder
