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

}  // namespace encoder::routine
