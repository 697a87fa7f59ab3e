/*
 * Encodes bytes as Base64 lines and decodes such text back, through MyStream. The encoder reads up
 * to kLineBytes bytes per line (many lines per read when parts are not split). It turns whole
 * groups of three bytes into four characters through the CharPairs table, pads a short tail with
 * '=', and lets PartSplitter move to the next part file before each read's text. The decoder reads
 * lines, maps characters through a 256-entry table, and carries a partial group of up to three
 * characters across lines. That group is flushed at '=' or at the end.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "encoder/formats/char_pairs.h"
#include "encoder/formats/format_routines.h"
#include "encoder/formats/routine_support.h"

namespace encoder {

namespace {

// 54 bytes make 18 groups, so 72 characters and '\n'.
constexpr size_t kLineBytes = 54;  // 72 characters a line
constexpr size_t kDecodeLineMax = 271;
// One past the largest 6-bit value, 63. Its bit 6 appears in no alphabet value, so OR-ing four
// look-ups tests them all at once.
constexpr unsigned char kNotInAlphabet = 64;
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<unsigned char, 256> MakeDecodeTable() {
  std::array<unsigned char, 256> table{};
  for (auto& v : table) v = kNotInAlphabet;
  for (unsigned i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<unsigned char>(i);
  return table;
}
constexpr auto kDecodeTable = MakeDecodeTable();

constexpr routine::CharPairs kBase64CharPairs = routine::MakeCharPairs(kBase64Alphabet);

// For n = 5, the whole group gives 4 characters and the two bytes left give three more and '='.
// With '\n' it returns 9.
size_t EncodeBase64Line(const unsigned char* b, size_t n, char* line) {
  char* p = routine::EncodeGroups(kBase64CharPairs, b, n, line);
  size_t i = n / 3 * 3;
  if (n - i == 2) {
    uint32_t v = (uint32_t{b[i]} << 16) | (uint32_t{b[i + 1]} << 8);
    *p++ = kBase64Alphabet[v >> 18];
    *p++ = kBase64Alphabet[(v >> 12) & 63];
    *p++ = kBase64Alphabet[(v >> 6) & 63];
    *p++ = '=';
  } else if (n - i == 1) {
    uint32_t v = uint32_t{b[i]} << 16;
    *p++ = kBase64Alphabet[v >> 18];
    *p++ = kBase64Alphabet[(v >> 12) & 63];
    *p++ = '=';
    *p++ = '=';
  }
  *p++ = '\n';
  return static_cast<size_t>(p - line);
}

}  // namespace

int Base64Encode(MyStream& in, MyStream& out, int64_t maxFileSize) {
  in.MarkComplete();
  routine::PartSplitter splitter(maxFileSize);
  // Many lines are encoded into one buffer and written in one call; while parts are cut, one
  // line at a time, so that the size check comes before every line.
  const size_t lines = maxFileSize == 0 ? routine::kLinesPerBlock : 1;
  std::vector<unsigned char> bytes(kLineBytes * lines);
  // 73 characters a full line: 72 and '\n'.
  std::vector<char> text((kLineBytes / 3 * 4 + 1) * lines);
  int rc = ncOk;
  while (!out.HasError()) {
    // A read may fill less than the buffer. The last line is then shorter than kLineBytes.
    size_t n = in.Read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    if (n == 0) break;
    if ((rc = splitter.BeforeMore(out)) != ncOk) break;
    char* p = text.data();
    // Each kLineBytes chunk becomes its own line.
    for (size_t i = 0; i < n; i += kLineBytes) p += EncodeBase64Line(&bytes[i], std::min(kLineBytes, n - i), p);
    out.Write(text.data(), static_cast<size_t>(p - text.data()));
  }
  return routine::EncodeResult(rc, in, out);
}

// Groups of four characters are carried across pieces and lines, so output of any line length
// (one unbroken line too) decodes. Characters outside the alphabet are passed over; "=" closes
// the group under way.
int Base64Decode(MyStream& in, MyStream& out) {
  in.MarkComplete();
  char buf[kDecodeLineMax + 1];
  unsigned char bytes[kDecodeLineMax];
  // group holds count 6-bit values, oldest in the high bits.
  uint32_t group = 0;
  int count = 0;
  // Two characters carry 12 bits, and the byte is the top 8. Three carry 18 bits, giving two bytes
  // with the low 2 bits dropped. One character gives nothing. Tracing "TQ=": T=19 and Q=16 give
  // group 1232, and 1232 >> 4 = 77.
  auto closeGroup = [&](unsigned char*& p) {
    if (count == 2) {
      *p++ = static_cast<unsigned char>(group >> 4);
    } else if (count == 3) {
      *p++ = static_cast<unsigned char>(group >> 10);
      *p++ = static_cast<unsigned char>(group >> 2);
    }
    group = 0;
    count = 0;
  };
  while (!out.HasError()) {
    size_t n = in.ReadLine(buf, kDecodeLineMax);
    if (n == 0) break;
    unsigned char* p = bytes;
    const auto* in4 = reinterpret_cast<const unsigned char*>(buf);
    for (size_t i = 0; i < n;) {
      // Whole groups of four alphabet characters, the common case, in one step each.
      if (count == 0 && i + 4 <= n) {
        unsigned a = kDecodeTable[in4[i]], b = kDecodeTable[in4[i + 1]], c = kDecodeTable[in4[i + 2]],
                 d = kDecodeTable[in4[i + 3]];
        if (((a | b | c | d) & kNotInAlphabet) == 0) {
          uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
          p[0] = static_cast<unsigned char>(v >> 16);
          p[1] = static_cast<unsigned char>(v >> 8);
          p[2] = static_cast<unsigned char>(v);
          p += 3;
          i += 4;
          continue;
        }
      }
      // Bytes outside the alphabet other than '=' fall through and are skipped.
      unsigned v = kDecodeTable[in4[i]];
      if (v != kNotInAlphabet) {
        group = (group << 6) | v;
        if (++count == 4) {
          p[0] = static_cast<unsigned char>(group >> 16);
          p[1] = static_cast<unsigned char>(group >> 8);
          p[2] = static_cast<unsigned char>(group);
          p += 3;
          group = 0;
          count = 0;
        }
      } else if (buf[i] == '=') {
        closeGroup(p);
      }
      ++i;
    }
    // Every four characters give at most three bytes, so bytes cannot overflow a line of
    // kDecodeLineMax.
    out.Write(reinterpret_cast<char*>(bytes), static_cast<size_t>(p - bytes));
  }
  // A group left open at the end without '=' is still flushed here.
  unsigned char tail[2], *p = tail;
  closeGroup(p);
  out.Write(reinterpret_cast<char*>(tail), static_cast<size_t>(p - tail));
  return routine::DecodeResult(ncOk, in, out);
}

}  // namespace encoder
