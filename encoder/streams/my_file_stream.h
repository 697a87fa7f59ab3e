#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "encoder/net_code_types.h"
#include "encoder/streams/c_file_stream.h"
#include "encoder/streams/my_stream.h"

namespace encoder {

// The name of part n of a numbered series: the pattern's text before its first "?", the number,
// then the format's extension (".UUE", ".B64", ".Q_P", none for URL).
std::string PartFileName(const std::string& pattern, uint32_t part, TFmt format);

// Files read or written through one buffer. A name with "?" is a numbered series of part files;
// otherwise, with a name list, the list's names are read or written one after another.
class MyFileStream : public MyStream {
 public:
  MyFileStream(std::vector<std::string>* nameList, uint32_t* partCounter, bool overwrite, TFmt format,
               TNetCode* owner, int step);
  ~MyFileStream() override;

  int Open(const std::string& name, bool forReading, bool binary, int64_t sizeHint) override;
  size_t Read(char* buf, size_t count) override;
  size_t ReadLine(char* buf, size_t max) override;
  int NextFile() override;
  long PartIndex() const override {
    return !writing_ && (numbered_ || listMode_) && filesInSeries_ > 1 ? static_cast<long>(fileIndex_) : -1;
  }
  int PutChar(char c) override;
  int Write(const char* p, size_t n) override;
  using MyStream::Write;
  int Flush() override;
  int Finish(bool keep = true) override;

 private:
  int OpenCurrent();
  bool Refill(bool acrossFiles);
  bool AtEndOfData();
  void Store(const char* p, size_t n);

  std::vector<char> buf_;
  size_t len_ = 0;  // bytes in the buffer (reading) or stored (writing)
  size_t pos_ = 0;  // reading position in the buffer
  std::string pattern_;
  std::string current_;
  uint32_t* partCounter_;
  uint32_t ownCounter_ = 0;
  std::vector<std::string>* nameList_;
  size_t listIndex_ = 0;
  size_t fileIndex_ = 0;    // file of the series being read
  size_t filesInSeries_ = 1;
  bool numbered_ = false;
  bool listMode_ = false;
  bool open_ = false;
  CFileStream file_;
  TFmt format_;
};

}  // namespace encoder
