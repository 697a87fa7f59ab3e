#pragma once
#include <cstdint>

#include "encoder/net_code_types.h"
#include "encoder/streams/my_stream.h"

// What the format routines share: collecting result codes, part splitting and hex digits.
namespace encoder::routine {

// Encoders: their own result, then the reading stream's error, then the writing stream's.
inline int EncodeResult(int rc, MyStream& in, MyStream& out) {
  int inError = in.TakeError(), outError = out.TakeError();
  if (rc == ncOk) rc = inError;
  if (rc == ncOk) rc = outError;
  if (rc != ncOk) in.ClearComplete();
  return rc;
}

// Decoders: their own result, then the writing stream's error, then the reading stream's, where
// running out of listed input files is the normal end of the data.
inline int DecodeResult(int rc, MyStream& in, MyStream& out) {
  int outError = out.TakeError(), inError = in.TakeError();
  if (inError == ncNoMoreFiles) inError = ncOk;
  if (rc == ncOk) rc = outError;
  if (rc == ncOk) rc = inError;
  if (rc != ncOk) in.ClearComplete();
  return rc;
}

// Base64 and quoted-printable output goes on to the next part file once the current one holds
// more than MaxFileSize - 76 bytes; checked before more output, so no part is left empty.
class PartSplitter {
 public:
  explicit PartSplitter(int64_t maxFileSize) : limit_(maxFileSize == 0 ? 0 : maxFileSize - 76) {}
  int BeforeMore(MyStream& out) const {
    if (limit_ != 0 && out.Done() > 0 && out.Done() > limit_) return out.NextFile();
    return ncOk;
  }

 private:
  int64_t limit_;
};

inline char* WriteHexByte(char* p, unsigned char b) {
  static const char kDigits[] = "0123456789ABCDEF";
  *p++ = kDigits[b >> 4];
  *p++ = kDigits[b & 15];
  return p;
}

inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte of two hexadecimal digits of either case, or -1.
inline int HexPairValue(char hi, char lo) {
  int h = HexDigitValue(hi), l = HexDigitValue(lo);
  return (h < 0 || l < 0) ? -1 : h * 16 + l;
}

// The escape ("=XX", "%XX") at text[i] of a text of n characters: its byte, or, where no hex
// pair follows, the marker and the character after it as they stand. i ends on the escape's
// last character.
inline char* DecodeEscape(const char* text, size_t& i, size_t n, char* p) {
  int value = i + 2 < n ? HexPairValue(text[i + 1], text[i + 2]) : -1;
  if (value >= 0) {
    *p++ = static_cast<char>(value);
    i += 2;
  } else {
    *p++ = text[i];
    if (i + 1 < n) *p++ = text[++i];
  }
  return p;
}

// The escape encoders (URL, quoted-printable) read a line in runs of at most kEscapeReadMax
// characters; their decoders take kUnescapeReadMax at a time.
inline constexpr size_t kEscapeReadMax = 269;
inline constexpr size_t kUnescapeReadMax = 270;

// The line encoders (base64, uu) write this many lines at a time when the output is not split.
inline constexpr size_t kLinesPerBlock = 1024;

// The escape decoders' input, read a line at a time in pieces of at most `max` characters. An
// escape cut at the end of a piece is carried to the front of the next one.
template <size_t max>
class EscapedPieces {
 public:
  // The next piece: false at the end of the data or when the output failed.
  bool Next(MyStream& in, MyStream& out) {
    if (endOfData_ || out.HasError()) return false;
    size_ = in.ReadLine(text_ + carried_, max);
    endOfData_ = size_ == 0;
    size_ += carried_;
    carried_ = 0;
    return size_ > 0;
  }
  const char* Text() const { return text_; }
  size_t Size() const { return size_; }
  // True when nothing follows this piece.
  bool EndOfData() const { return endOfData_; }
  // Keeps the characters from `from` on for the front of the next piece.
  void Carry(size_t from) {
    carried_ = size_ - from;
    for (size_t k = 0; k < carried_; ++k) text_[k] = text_[from + k];
  }

 private:
  char text_[max + 3];
  size_t size_ = 0, carried_ = 0;
  bool endOfData_ = false;
};

}  // namespace encoder::routine
