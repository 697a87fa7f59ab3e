#include "tools/arcprobe/printable.h"

#include <cstdint>
#include <cstring>

std::string Printable(std::string_view name) {
  std::string out;
  AppendPrintable(out, name);
  return out;
}

namespace {
// Bytes that always stand for themselves: printable, and no backslash.
struct PlainBytes {
  bool table[256] = {};
  constexpr PlainBytes() {
    for (int c = 0x20; c < 0x7F; ++c) table[c] = c != '\\';
    for (int c = 0x80; c < 0x100; ++c) table[c] = true;
  }
  bool operator[](unsigned char c) const { return table[c]; }
};
constexpr PlainBytes kPlain;

// True when none of the eight bytes at p is a control character, DEL or a backslash (bytes
// from 0x80 up pass).
bool PlainWord(const char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  uint64_t x;
  std::memcpy(&x, p, 8);
  const uint64_t ascii = ~x & kHigh;  // the high bit of each byte below 0x80
  const auto zeroByte = [&](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const uint64_t control = (x - 0x20 * kOnes) & ascii;  // below 0x20 (for bytes below 0x80)
  return !((control | zeroByte(x ^ (0x7F * kOnes)) | zeroByte(x ^ ('\\' * kOnes))) & ascii);
}
}  // namespace

void AppendPrintable(std::string& out, std::string_view name) {
  static const char kHex[] = "0123456789abcdef";
  size_t plain = 0;  // start of the bytes that pass unchanged, appended in one go
  for (size_t i = 0; i < name.size(); ++i) {
    // Eight bytes at a time while none needs a look (most names).
    while (i + 8 <= name.size() && PlainWord(name.data() + i)) i += 8;
    if (i == name.size()) break;
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // Most bytes are printable and no backslash: one look-up each.
    if (kPlain[c]) continue;
    const bool escapedBackslash = c == '\\' && i + 1 < name.size() &&
                                  (name[i + 1] == 't' || name[i + 1] == 'n' || name[i + 1] == 'r' ||
                                   name[i + 1] == 'x' || name[i + 1] == '\\');
    if (c >= 0x20 && c != 0x7F && !escapedBackslash) continue;
    out.append(name.substr(plain, i - plain));
    plain = i + 1;
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (escapedBackslash) {
      out += "\\\\";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  out.append(name.substr(plain));
}
