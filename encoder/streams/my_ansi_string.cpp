/*
 * Keeps the data of the string actions in one std::string with a read position. Reads copy from
 * that position and writes append; in text mode each line feed is written as CR LF.
 */
#include "encoder/streams/my_ansi_string.h"

#include <algorithm>
#include <cstring>

namespace encoder {

namespace {
// A hint only reserves room; a hostile size must not make us reserve gigabytes up front.
constexpr int64_t kMaxReserve = 64 << 20;
}

void MyAnsiString::Reserve(int64_t n) {
  // For example, a hint of 1 GiB reserves only 64 MiB; the string still grows past that as data
  // arrives.
  if (n > 0) text_.reserve(static_cast<size_t>(std::min(n, kMaxReserve)));
}

int MyAnsiString::Open(const std::string&, bool forReading, bool binary, int64_t sizeHint) {
  binary_ = binary;
  writing_ = !forReading;
  pos_ = 0;
  if (writing_) {
    text_.clear();
    Reserve(sizeHint);
  }
  complete_ = false;
  return 0;
}

void MyAnsiString::Setup(bool forReading, bool binary, TNetCode* owner, int step) {
  error_ = 0;
  pos_ = 0;
  if (!forReading) text_.clear();
  complete_ = false;
  size_ = forReading ? static_cast<int64_t>(text_.size()) : 0;
  MyStream::Setup(forReading, binary, owner, step);
}

size_t MyAnsiString::Read(char* buf, size_t count) {
  // pos_ never passes the text's size, because it only advances by counts clipped to what remains.
  size_t n = std::min(count, text_.size() - pos_);
  std::memcpy(buf, text_.data() + pos_, n);
  pos_ += n;
  ReportProgress(static_cast<int64_t>(n));
  return n;
}

size_t MyAnsiString::ReadLine(char* buf, size_t max) {
  size_t avail = std::min(max, text_.size() - pos_);
  const char* from = text_.data() + pos_;
  size_t n = avail;
  bool sawLineFeed = false;
  if (const void* lf = std::memchr(from, '\n', avail)) {
    n = static_cast<size_t>(static_cast<const char*>(lf) - from) + 1;
    sawLineFeed = true;
  }
  std::memcpy(buf, from, n);
  pos_ += n;
  int64_t consumed = static_cast<int64_t>(n);
  // When EndTextPiece returns true, the last copied byte stays unread: pos_ steps back so the next
  // call begins with it, and it is not counted as progress, though n still includes it.
  if (EndTextPiece(buf, n, max, sawLineFeed)) {
    --pos_;
    --consumed;
  }
  ReportProgress(consumed);
  return n;
}

int MyAnsiString::PutChar(char c) {
  // For example, "a\nb" in text mode is stored as "a\r\nb".
  if (c == '\n' && !binary_) text_.push_back('\r');
  text_.push_back(c);
  return 0;
}

int MyAnsiString::Write(const char* p, size_t n) {
  if (binary_) {
    text_.append(p, n);
    return 0;
  }
  for (size_t i = 0; i < n; ++i) PutChar(p[i]);
  return 0;
}

}  // namespace encoder
