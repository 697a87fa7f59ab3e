/*
 * Percent-encodes text and decodes it, reading lines through MyStream. URLEncode writes each byte
 * in kEscapeSet as '%' and two uppercase hex digits, and every other byte as it is. URLDecode
 * turns "%XX" back into its byte through EscapedPieces, carrying an escape cut at a piece's end
 * into the next piece.
 */
#include <array>

#include "encoder/formats/format_routines.h"
#include "encoder/formats/routine_support.h"

namespace encoder {

namespace {

constexpr std::array<bool, 256> MakeEscapeSet() {
  std::array<bool, 256> escaped{};
  // Space and control characters are escaped, except '\n', so lines survive: space gives "%20".
  for (int c = 0; c <= 32; ++c) escaped[c] = c != '\n';
  for (int c = 127; c <= 255; ++c) escaped[c] = true;
  for (unsigned char c : std::string_view("\"`%<>[\\]^{|}~")) escaped[c] = true;
  return escaped;
}
constexpr auto kEscapeSet = MakeEscapeSet();
}  // namespace

int URLEncode(MyStream& in, MyStream& out) {
  in.MarkComplete();
  char piece[routine::kEscapeReadMax + 1];
  // Each byte becomes at most three characters.
  char coded[routine::kEscapeReadMax * 3];
  while (!out.HasError()) {
    size_t n = in.ReadLine(piece, routine::kEscapeReadMax);
    if (n == 0) break;
    char* p = coded;
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(piece[i]);
      if (kEscapeSet[c]) {
        *p++ = '%';
        p = routine::WriteHexByte(p, c);
      } else {
        *p++ = static_cast<char>(c);
      }
    }
    out.Write(coded, static_cast<size_t>(p - coded));
  }
  return routine::EncodeResult(ncOk, in, out);
}

// An escape cut at the end of a piece is carried into the next one.
int URLDecode(MyStream& in, MyStream& out) {
  in.MarkComplete();
  routine::EscapedPieces<routine::kUnescapeReadMax> pieces;
  char plain[routine::kUnescapeReadMax + 3];
  while (pieces.Next(in, out)) {
    const char* text = pieces.Text();
    const size_t n = pieces.Size();
    char* p = plain;
    for (size_t i = 0; i < n; ++i) {
      if (text[i] != '%') {
        *p++ = text[i];
      } else if (!pieces.EndOfData() && i + 2 >= n) {
        pieces.Carry(i);
        break;
      } else {
        // A '%' without a hex pair after it is written as it stands.
        p = routine::DecodeEscape(text, i, n, p);
      }
    }
    out.Write(plain, static_cast<size_t>(p - plain));
  }
  return routine::DecodeResult(ncOk, in, out);
}

}  // namespace encoder
