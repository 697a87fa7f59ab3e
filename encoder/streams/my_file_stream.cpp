/*
 * Presents a series of files as one stream: a pattern with '?' names numbered parts, or else
 * EncodedData's list gives the names in turn. Reads go through a buffer refilled from CFileStream,
 * and ReadLine crosses into the next file of the series counted at Open. Writes collect in the
 * same buffer, and NextFile commits the finished part before opening the next name. Finish flushes
 * and then commits or drops the last file, so a written output exists only after Finish is called
 * with keep true.
 */
#include "encoder/streams/my_file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <new>

namespace encoder {

namespace {
constexpr size_t kMinBuffer = 1024;
constexpr size_t kMaxBuffer = 65535;
constexpr char kCtrlZ = 26;

const char* PartExtension(TFmt format) {
  switch (format) {
    case fmtUUE: return ".UUE";
    case fmtBASE64: return ".B64";
    case fmtQP: return ".Q_P";
    default: return "";
  }
}
// Names derived here (".UUE" parts) may have been saved with another case: the exact name
// first, then a case-insensitive match in the same folder.
int OpenReadIgnoringCase(CFileStream& file, const std::string& name) {
  int rc = file.OpenRead(name);
  // Only a missing file leads to the folder scan; other errors are returned as they are.
  if (rc != ENOENT) return rc;
  namespace fs = std::filesystem;
  fs::path wanted(name);
  fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string key = lower(wanted.filename().string());
  std::error_code ec;
  // The first entry whose lowercased name matches is opened, in directory order; if none matches,
  // the original ENOENT comes back.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (lower(it->path().filename().string()) == key) return file.OpenRead(it->path().string());
  }
  return rc;
}

}  // namespace

std::string PartFileName(const std::string& pattern, uint32_t part, TFmt format) {
  // Everything from the first '?' on is replaced: "out?.txt" with part 2 for UUencode gives
  // "out2.UUE". Without a '?', find gives npos and the whole pattern is kept.
  return pattern.substr(0, pattern.find('?')) + std::to_string(part) + PartExtension(format);
}

MyFileStream::MyFileStream(std::vector<std::string>* nameList, uint32_t* partCounter, bool overwrite,
                           TFmt format, TNetCode* owner, int step)
    : partCounter_(partCounter ? partCounter : &ownCounter_), nameList_(nameList), format_(format) {
  overwrite_ = overwrite;
  owner_ = owner;
  step_ = step;
}

MyFileStream::~MyFileStream() {
  // A write that was never finished is dropped, so an abandoned stream leaves no file.
  if (writing_) Finish(false);
}

int MyFileStream::OpenCurrent() {
  if (writing_) {
    int rc = file_.OpenWrite(current_, overwrite_);
    // EEXIST maps to code 9 only without overwrite; every other failure to create maps to code 4.
    if (rc == EEXIST && !overwrite_) return ncFileExists;
    return rc == 0 ? ncOk : ncCannotCreate;
  }
  return OpenReadIgnoringCase(file_, current_) == 0 ? ncOk : ncCannotOpen;
}

int MyFileStream::Open(const std::string& name, bool forReading, bool binary, int64_t sizeHint) {
  if (name.empty()) return forReading ? ncCannotOpen : ncCannotCreate;
  binary_ = binary;
  writing_ = !forReading;
  numbered_ = name.find('?') != std::string::npos && partCounter_ != &ownCounter_;
  // A numbered name takes precedence over the list, and list mode needs at least one name.
  listMode_ = !numbered_ && nameList_ && !nameList_->empty();
  listIndex_ = 0;
  fileIndex_ = 0;
  pattern_ = name;
  current_ = numbered_ ? PartFileName(pattern_, *partCounter_, format_) : name;
  // When numbered parts are written, the list is reset so that it holds exactly the names written,
  // starting with the first.
  if (numbered_ && writing_ && nameList_) {
    nameList_->clear();
    nameList_->push_back(current_);
  }
  int rc = OpenCurrent();
  if (rc != ncOk) return rc;

  int64_t bufferWanted = sizeHint;
  size_ = 0;
  if (forReading) {
    // The total size of the series, for progress: every file up to the first that is missing.
    bufferWanted = file_.Size();
    size_ = bufferWanted;
    filesInSeries_ = 1;
    // For example, with x0.UUE and x1.UUE present and x2.UUE missing, filesInSeries_ becomes 2 and
    // size_ the sum of both sizes.
    for (;;) {
      std::string next;
      if (numbered_) {
        next = PartFileName(pattern_, *partCounter_ + static_cast<uint32_t>(filesInSeries_), format_);
      } else if (listMode_ && filesInSeries_ < nameList_->size()) {
        next = (*nameList_)[filesInSeries_];
      } else {
        break;
      }
      CFileStream probe;
      if (OpenReadIgnoringCase(probe, next) != 0) break;
      size_ += probe.Size();
      ++filesInSeries_;
    }
  }
  // No hint means an output of unknown size: the largest buffer, so that it is written in few
  // large blocks.
  if (bufferWanted <= 0) bufferWanted = kMaxBuffer;
  // For example, a hint of 500 gives 1024 bytes and a 200000-byte input gives 65535.
  size_t cap = static_cast<size_t>(std::clamp<int64_t>(bufferWanted, kMinBuffer, kMaxBuffer));
  for (;;) {
    try {
      buf_.assign(cap, 0);
      break;
    } catch (const std::bad_alloc&) {
      // Each bad_alloc halves the size; once the size is below 2048 the failure is thrown on.
      if (cap < 2 * kMinBuffer) throw;
      cap /= 2;
    }
  }
  len_ = pos_ = 0;
  done_ = 0;
  error_ = 0;
  open_ = true;
  if (forReading) StartProgress(owner_, step_);
  return ncOk;
}

int MyFileStream::NextFile() {
  if (writing_) {
    if (len_ > 0 && Flush() != 0) return ncCannotWrite;
    // done_ restarts at 0 for each part, so it counts only the bytes of the part being written.
    done_ = 0;
    // A part is complete: it gets its name now.
    if (file_.Commit() != 0) return error_ = ncCannotWrite;
  } else {
    len_ = pos_ = 0;
    file_.Close();
  }
  if (!numbered_ && !listMode_) return ncNoMoreFiles;
  // The counter advances even when a list then turns out to be used up.
  ++*partCounter_;
  if (numbered_) {
    current_ = PartFileName(pattern_, *partCounter_, format_);
    if (writing_ && nameList_) nameList_->push_back(current_);
  } else {
    if (++listIndex_ >= nameList_->size()) return ncNoMoreFiles;
    current_ = (*nameList_)[listIndex_];
  }
  ++fileIndex_;
  return OpenCurrent();
}

bool MyFileStream::Refill(bool acrossFiles) {
  for (;;) {
    if (!open_ || !file_.IsOpen()) return false;
    int64_t got = file_.Read(buf_.data(), buf_.size());
    if (got < 0) {
      error_ = ncCannotRead;
      open_ = false;
      return false;
    }
    if (got > 0) {
      len_ = static_cast<size_t>(got);
      pos_ = 0;
      return true;
    }
    // Only files counted at Open are entered; with acrossFiles false, reading stops at the end of
    // the current file.
    if (!acrossFiles || fileIndex_ + 1 >= filesInSeries_) return false;
    if (NextFile() != ncOk) {
      // A file of the series that vanished since it was counted.
      error_ = ncCannotRead;
      open_ = false;
      return false;
    }
  }
}

bool MyFileStream::AtEndOfData() { return pos_ >= len_ && !Refill(true); }

size_t MyFileStream::Read(char* buf, size_t count) {
  size_t n = 0;
  while (n < count) {
    // Read stops at the end of the current file; only ReadLine moves on to the next file of the
    // series.
    if (pos_ >= len_ && !Refill(false)) break;
    size_t take = std::min(count - n, len_ - pos_);
    std::memcpy(buf + n, buf_.data() + pos_, take);
    pos_ += take;
    n += take;
  }
  ReportProgress(static_cast<int64_t>(n));
  return n;
}

size_t MyFileStream::ReadLine(char* buf, size_t max) {
  size_t n = 0;
  bool sawLineFeed = false;
  while (n < max) {
    if (pos_ >= len_ && !Refill(true)) break;
    size_t take = std::min(max - n, len_ - pos_);
    const char* from = buf_.data() + pos_;
    if (const void* lf = std::memchr(from, '\n', take)) {
      take = static_cast<size_t>(static_cast<const char*>(lf) - from) + 1;
      sawLineFeed = true;
    }
    std::memcpy(buf + n, from, take);
    pos_ += take;
    n += take;
    if (sawLineFeed) break;
  }
  int64_t consumed = static_cast<int64_t>(n);
  if (EndTextPiece(buf, n, max, sawLineFeed)) {
    --pos_;
    --consumed;
  } else if (!binary_ && !sawLineFeed && n > 0 && buf[n - 1] == kCtrlZ && AtEndOfData()) {
    --n;  // the DOS end-of-text mark that closes the data
  }
  ReportProgress(consumed);
  return n;
}

void MyFileStream::Store(const char* p, size_t n) {
  done_ += static_cast<int64_t>(n);
  // size_ and done_ count the bytes stored, including the CR added before each line feed.
  size_ += static_cast<int64_t>(n);
  while (n > 0) {
    if (len_ == buf_.size()) {
      if (Flush() != 0) len_ = 0;  // what follows a failed write is dropped
    }
    size_t take = std::min(n, buf_.size() - len_);
    std::memcpy(buf_.data() + len_, p, take);
    len_ += take;
    p += take;
    n -= take;
  }
}

int MyFileStream::PutChar(char c) {
  if (c == '\n' && !binary_ && crlf_) Store("\r\n", 2);
  else Store(&c, 1);
  return error_ ? -1 : 0;
}

int MyFileStream::Write(const char* p, size_t n) {
  if (binary_ || !crlf_) {
    Store(p, n);
  } else {
    while (n > 0) {
      const void* lf = std::memchr(p, '\n', n);
      // For example, "ab\ncd" is stored as "ab", then "\r\n", then "cd".
      size_t run = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) : n;
      Store(p, run);
      p += run;
      n -= run;
      if (lf) {
        Store("\r\n", 2);
        ++p;
        --n;
      }
    }
  }
  return error_ ? -1 : 0;
}

int MyFileStream::Flush() {
  // After one failed write nothing more reaches the file, and the buffer is emptied whatever the
  // outcome; error_ stays set.
  if (writing_ && len_ > 0 && error_ == 0 && file_.Write(buf_.data(), len_) != 0) error_ = ncCannotWrite;
  len_ = 0;
  return error_;
}

int MyFileStream::Finish(bool keep) {
  // A reading stream, or one already finished, only reports the error it holds, so a second call
  // such as the destructor's does nothing more.
  if (!writing_ || !open_) return error_ ? ncCannotWrite : ncOk;
  Flush();
  // Without keep, or after an error, Close drops the pending file; otherwise Commit gives it its
  // name.
  if (!keep || error_ != 0)
    file_.Close();
  else if (file_.Commit() != 0)
    error_ = ncCannotWrite;
  open_ = false;
  return error_ ? ncCannotWrite : ncOk;
}

}  // namespace encoder
