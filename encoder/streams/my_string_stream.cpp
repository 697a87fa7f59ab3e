/*
 * Serves a string list as a stream. Reading walks lines_ by index_ and pos_, giving each line but
 * the last a line feed. Writing gathers bytes in current_ and pushes a line at each text-mode line
 * feed, with Flush adding any unfinished tail.
 */
#include "encoder/streams/my_string_stream.h"

#include <algorithm>
#include <cstring>

namespace encoder {

MyStringStream::MyStringStream(std::vector<std::string>* lines, int step, TNetCode* owner) : lines_(lines) {
  // Counts a line feed after every line, one more than ReadLine hands out, since it puts none
  // after the last line.
  for (const auto& line : *lines_) size_ += static_cast<int64_t>(line.size()) + 1;
  StartProgress(owner, step);
}

MyStringStream::~MyStringStream() {
  if (writing_) Flush();
}

int MyStringStream::Open(const std::string&, bool forReading, bool binary, int64_t) {
  binary_ = binary;
  writing_ = !forReading;
  index_ = pos_ = 0;
  current_.clear();
  if (writing_) lines_->clear();
  return 0;
}

size_t MyStringStream::Read(char* buf, size_t count) {
  size_t n = 0;
  while (n < count && index_ < lines_->size()) {
    const std::string& line = (*lines_)[index_];
    size_t take = std::min(count - n, line.size() - pos_);
    std::memcpy(buf + n, line.data() + pos_, take);
    n += take;
    pos_ += take;
    if (pos_ >= line.size()) {
      ++index_;
      pos_ = 0;
    }
  }
  ReportProgress(static_cast<int64_t>(n));
  return n;
}

size_t MyStringStream::ReadLine(char* buf, size_t max) {
  if (index_ >= lines_->size() || max == 0) return 0;
  const std::string& line = (*lines_)[index_];
  bool last = index_ + 1 == lines_->size();
  size_t rest = line.size() - pos_;
  size_t n;
  // Takes the whole rest only if it fits with its line feed: with max 10, a 9-byte rest of an
  // inner line fits (9 + 1), while a 10-byte rest is split and its line feed comes alone on the
  // next call.
  if (rest + (last ? 0 : 1) <= max) {
    std::memcpy(buf, line.data() + pos_, rest);
    n = rest;
    int64_t consumed = static_cast<int64_t>(rest);
    if (!last) {
      // Text mode drops a CR that ends the line, so CR LF reaches the reader as a single line
      // feed.
      if (!binary_ && n > 0 && buf[n - 1] == '\r') --n;
      buf[n++] = '\n';
      ++consumed;
    }
    ++index_;
    pos_ = 0;
    ReportProgress(consumed);
  } else {
    // A piece of a longer line; the line feed comes with a later piece.
    n = std::min(rest, max);
    std::memcpy(buf, line.data() + pos_, n);
    pos_ += n;
    ReportProgress(static_cast<int64_t>(n));
  }
  return n;
}

int MyStringStream::PutChar(char c) {
  ++size_;
  ++done_;
  if (c == '\n' && !binary_) {
    lines_->push_back(std::move(current_));
    current_.clear();
  } else {
    current_.push_back(c);
  }
  return 0;
}

int MyStringStream::Write(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) PutChar(p[i]);
  return 0;
}

int MyStringStream::Flush() {
  if (!current_.empty()) {
    lines_->push_back(std::move(current_));
    current_.clear();
  }
  return error_;
}

}  // namespace encoder
