#include <string>

#include "encoder/formats/format_routines.h"
#include "encoder/formats/routine_support.h"

namespace encoder {

namespace {
constexpr int kSoftBreakColumn = 74;  // past it a line is broken: 75 characters and "="
constexpr int kEscapeColumn = 72;     // an escape that would pass 75 goes to the next line
}  // namespace

int QPEncode(MyStream& in, MyStream& out, int64_t maxFileSize) {
  in.MarkComplete();
  routine::PartSplitter splitter(maxFileSize);
  int rc = ncOk;
  int column = 0;
  char piece[routine::kEscapeReadMax + 1];
  // Worst case per character: a soft break (3) and an escape (3), plus a line break.
  char coded[routine::kEscapeReadMax * 7 + 8];
  while (!out.HasError()) {
    size_t n = in.ReadLine(piece, routine::kEscapeReadMax);
    if (n == 0) break;
    if ((rc = splitter.BeforeMore(out)) != ncOk) break;
    char* p = coded;
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(piece[i]);
      if (column > kSoftBreakColumn) {
        *p++ = '=';
        *p++ = '\n';
        column = 0;
      }
      if (c == '\n') {
        *p++ = '\n';
        column = 0;
      } else if (c == '\t' || c == ' ') {
        // Blanks at a line's end would be lost in transit.
        if (i + 1 == n || piece[i + 1] == '\n') {
          *p++ = '=';
          p = routine::WriteHexByte(p, c);
        } else {
          *p++ = static_cast<char>(c);
          ++column;
        }
      } else if (c >= '!' && c <= '~' && c != '=') {
        *p++ = static_cast<char>(c);
        ++column;
      } else {
        if (column > kEscapeColumn) {
          *p++ = '=';
          *p++ = '\n';
          column = 0;
        }
        *p++ = '=';
        p = routine::WriteHexByte(p, c);
        column += 3;
      }
    }
    out.Write(coded, static_cast<size_t>(p - coded));
  }
  return routine::EncodeResult(rc, in, out);
}

// A piece that does not end a line goes on in the next one: an escape cut at its end is carried
// over, and no line end is written. Only a line that ended in the input ends in the output.
int QPDecode(MyStream& in, MyStream& out) {
  in.MarkComplete();
  routine::EscapedPieces<routine::kUnescapeReadMax> pieces;
  char plain[routine::kUnescapeReadMax + 4];
  while (pieces.Next(in, out)) {
    const char* text = pieces.Text();
    const size_t n = pieces.Size();
    const bool endsLine = text[n - 1] == '\n';
    const size_t len = endsLine ? n - 1 : n;
    const bool goesOn = !endsLine && !pieces.EndOfData();
    bool softBreak = false;
    char* p = plain;
    for (size_t i = 0; i < len; ++i) {
      if (text[i] != '=') {
        *p++ = text[i];
      } else if (goesOn && i + 2 >= len) {
        pieces.Carry(i);
        break;
      } else if (i + 1 == len) {
        softBreak = true;
        break;
      } else {
        p = routine::DecodeEscape(text, i, len, p);
      }
    }
    if (endsLine && !softBreak) *p++ = '\n';
    out.Write(plain, static_cast<size_t>(p - plain));
  }
  return routine::DecodeResult(ncOk, in, out);
}

}  // namespace encoder
