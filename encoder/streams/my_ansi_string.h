#pragma once
#include <string>

#include "encoder/streams/my_stream.h"

namespace encoder {

// Reads or writes one string: the holder of the plain data of the string actions.
class MyAnsiString : public MyStream {
 public:
  MyAnsiString() = default;

  int Open(const std::string& name, bool forReading, bool binary, int64_t sizeHint) override;
  size_t Read(char* buf, size_t count) override;
  size_t ReadLine(char* buf, size_t max) override;
  int PutChar(char c) override;
  int Write(const char* p, size_t n) override;
  using MyStream::Write;
  int Flush() override { return error_; }
  void Setup(bool forReading, bool binary, TNetCode* owner, int step) override;

  void SetText(std::string text) { text_ = std::move(text); }
  const std::string& GetText() const { return text_; }
  size_t TextLength() const { return text_.size(); }
  void Reserve(int64_t n);

 private:
  std::string text_;
  size_t pos_ = 0;
};

}  // namespace encoder
