#pragma once
#include <string>
#include <vector>

#include "encoder/streams/my_stream.h"

namespace encoder {

// Reads or writes the lines of a string list (the encoded lines of the string actions).
class MyStringStream : public MyStream {
 public:
  MyStringStream(std::vector<std::string>* lines, int step, TNetCode* owner);
  ~MyStringStream() override;

  int Open(const std::string& name, bool forReading, bool binary, int64_t sizeHint) override;
  size_t Read(char* buf, size_t count) override;
  size_t ReadLine(char* buf, size_t max) override;
  int PutChar(char c) override;
  int Write(const char* p, size_t n) override;
  using MyStream::Write;
  int Flush() override;

 private:
  std::vector<std::string>* lines_;
  size_t index_ = 0;
  size_t pos_ = 0;
  std::string current_;
};

}  // namespace encoder
