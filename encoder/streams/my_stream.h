#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace encoder {

class TNetCode;

// The stream that every format routine reads from or writes to, whether it sits over files, a
// list of lines or one string. It also carries the owner's progress reporting and the
// translation between CR LF and line feed ("text mode").
class MyStream {
 public:
  virtual ~MyStream() = default;
  MyStream() = default;
  MyStream(const MyStream&) = delete;
  MyStream& operator=(const MyStream&) = delete;

  // Returns 0 or a result code (4, 5, 9).
  virtual int Open(const std::string& name, bool forReading, bool binary, int64_t sizeHint) = 0;
  // Copies up to count bytes; returns how many came (0 at the end of the data).
  virtual size_t Read(char* buf, size_t count) = 0;
  // Copies the characters up to and including the next line feed, at most max of them; returns
  // how many came (0 at the end of the data). A longer line arrives in pieces.
  virtual size_t ReadLine(char* buf, size_t max) = 0;
  // Goes on to the next file of a series; 0, or a result code (4, 9, 18).
  virtual int NextFile() { return 0; }
  // Which file of a series of part files is being read (0 for the first), or -1 when the input
  // is one text.
  virtual long PartIndex() const { return -1; }
  // Returns 0, or -1 when the stream has an error.
  virtual int PutChar(char c) = 0;
  // Same as PutChar for every byte, in one call.
  virtual int Write(const char* p, size_t n);
  int Write(const std::string& s) { return Write(s.data(), s.size()); }
  // Writes what is buffered; returns the stream's error.
  virtual int Flush() = 0;
  // Ends a writing stream: flushes and closes, keeping what was written only when `keep` is set
  // (a file of a failed action never shows under its name); returns 0 or 7. Readers have
  // nothing to end.
  virtual int Finish(bool keep = true) {
    (void)keep;
    return Flush();
  }
  virtual void Setup(bool forReading, bool binary, TNetCode* owner, int step);

  int64_t Size() const { return size_; }
  int64_t Done() const { return done_; }
  bool HasError() const { return error_ != 0; }
  int TakeError() {
    int e = error_;
    error_ = 0;
    return e;
  }
  void MarkComplete() { complete_ = true; }
  void ClearComplete() { complete_ = false; }
  void SetBinary(bool binary) { binary_ = binary; }
  bool Binary() const { return binary_; }
  // The line end a text-mode writer puts for each line feed: CR LF (the encoded files' own line
  // end) or the platform's line feed alone (decoded text, so a Linux text file comes back as it was).
  void SetCrLfLineEnds(bool crlf) { crlf_ = crlf; }

  // Adds count consumed bytes to done and reports every step reached since the last report.
  void ReportProgress(int64_t count);
  // On release: a stream marked complete reports what is left up to 100.
  void FinishProgress();

 protected:
  void StartProgress(TNetCode* owner, int step);
  // Text mode's end of a piece of n bytes that ReadLine took (at most max): CR LF becomes a line
  // feed, and a CR that fills the piece without its line feed is taken off it, as that may
  // start the next piece. True in that last case: the caller reads that byte again.
  bool EndTextPiece(char* buf, size_t& n, size_t max, bool sawLineFeed) const;

  int64_t size_ = 0;
  int64_t done_ = 0;
  int nextPercent_ = 0;
  int step_ = 0;
  int error_ = 0;
  TNetCode* owner_ = nullptr;
  bool overwrite_ = false;
  bool complete_ = false;
  bool binary_ = true;
  bool crlf_ = true;
  bool writing_ = false;
};

}  // namespace encoder
