#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoder/formats/char_pairs.h"
#include "encoder/formats/format_routines.h"
#include "encoder/formats/routine_support.h"

namespace encoder {

namespace {

constexpr size_t kUULineBytes = 45;
constexpr size_t kUULineText = 2 + kUULineBytes / 3 * 4;  // count character and line feed
constexpr size_t kBeginSearchMax = 270;
constexpr size_t kDataLineMax = 271;
constexpr size_t kBeginLineMax = 4096;

inline char UUEncodeChar(unsigned v) { return v == 0 ? '`' : static_cast<char>((v & 63) + 32); }
inline unsigned UUDecodeChar(char c) { return (static_cast<unsigned char>(c) - 32u) & 63u; }

std::string PartMarker(const char* format, uint64_t part, uint64_t parts) {
  char text[96];
  std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(part),
                static_cast<unsigned long long>(parts));
  return text;
}
std::string PartBeginMarker(uint64_t part, uint64_t parts) {
  return PartMarker("------------ Part %llu of %llu ------------\n", part, parts);
}
std::string PartEndMarker(uint64_t part, uint64_t parts) {
  return PartMarker("-------- End of part %llu of %llu --------\n", part, parts);
}

// Value 0 is written as "`" rather than a blank, which mail and editors strip at a line's end.
constexpr char kUUAlphabet[] = "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
constexpr routine::CharPairs kUUCharPairs = routine::MakeCharPairs(kUUAlphabet);

// One data line: the count character, four characters per group of three bytes, a line feed.
size_t EncodeUULine(const unsigned char* b, size_t n, char* line) {
  char* p = line;
  *p++ = UUEncodeChar(static_cast<unsigned>(n));
  p = routine::EncodeGroups(kUUCharPairs, b, n, p);
  if (size_t i = n / 3 * 3; i < n) {
    unsigned b0 = b[i], b1 = i + 1 < n ? b[i + 1] : 0;
    *p++ = kUUAlphabet[b0 >> 2];
    *p++ = kUUAlphabet[((b0 << 4) & 48) | (b1 >> 4)];
    *p++ = kUUAlphabet[(b1 << 2) & 60];
    *p++ = kUUAlphabet[0];
  }
  *p++ = '\n';
  return static_cast<size_t>(p - line);
}

}  // namespace

int UUEncode(MyStream& in, MyStream& out, const std::string& fileName, int64_t maxFileSize, uint64_t parts,
             const std::string& mode) {
  if (fileName.empty()) return ncNoFileName;
  in.MarkComplete();
  // At 244 and below a part is closed after every data line.
  int64_t limit = parts == 0 ? 0 : std::max<int64_t>(maxFileSize, 245) - 235;
  uint64_t part = 1;
  if (parts) out.Write(PartBeginMarker(part, parts));
  // Only the name part goes into the begin line: the reader's uudecode would otherwise write to
  // our folder layout.
  out.Write("begin " + mode.substr(0, 7) + " " + NamePartOf(fileName) + "\n");

  // Many lines are encoded into one buffer and written in one call; while parts are cut, one
  // line at a time, so that the size check comes before every line.
  const size_t lines = parts == 0 ? routine::kLinesPerBlock : 1;
  std::vector<unsigned char> bytes(kUULineBytes * lines);
  std::vector<char> text(kUULineText * lines);
  int rc = ncOk;
  while (!out.HasError()) {
    size_t n = in.Read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    if (n == 0) break;
    if (parts && out.Done() > limit) {
      out.Write(PartEndMarker(part, parts));
      ++part;
      if ((rc = out.NextFile()) != ncOk) break;
      out.Write(PartBeginMarker(part, parts));
    }
    char* p = text.data();
    for (size_t i = 0; i < n; i += kUULineBytes) p += EncodeUULine(&bytes[i], std::min(kUULineBytes, n - i), p);
    out.Write(text.data(), static_cast<size_t>(p - text.data()));
  }
  if (rc == ncOk && !in.HasError() && !out.HasError()) {
    out.Write("`\nend\n");
    if (parts) out.Write(PartEndMarker(part, parts));
  }
  return routine::EncodeResult(rc, in, out);
}

namespace {

// The begin line: "begin ", blanks, the octal mode, blanks, the name.
void ParseBeginLine(std::string line, std::string& mode, std::string& name) {
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  size_t i = std::min<size_t>(6, line.size());  // "begin " itself may have lost its blank
  while (i < line.size() && line[i] == ' ') ++i;
  size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '7') ++i;
  mode = line.substr(digits, std::min<size_t>(i - digits, 7));
  while (i < line.size() && line[i] == ' ') ++i;
  name = line.substr(i);
}

// A line that has the form of a UU data line (the line feed is not part of `text`).
bool LooksLikeDataLine(const char* text, size_t n, int firstL, bool shortSeen) {
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c > 96) return false;
  }
  unsigned L = UUDecodeChar(text[0]);
  if (text[0] != ' ' && n + 1 == (L + 2) / 3 * 4 + 2) return true;
  return L == 0 && shortSeen && firstL >= 0;
}

// Decodes the groups after the count character; returns the bytes written to `bytes`.
size_t DecodeUULine(const char* text, size_t n, unsigned char* bytes) {
  size_t L = UUDecodeChar(text[0]), got = 0, i = 1;
  // Whole groups while the line and the count both have room for one: no checks per byte.
  for (; i + 4 <= n && got + 3 <= L; i += 4, got += 3) {
    const unsigned a = UUDecodeChar(text[i]), b = UUDecodeChar(text[i + 1]);
    const unsigned c = UUDecodeChar(text[i + 2]), d = UUDecodeChar(text[i + 3]);
    bytes[got] = static_cast<unsigned char>((a << 2) | (b >> 4));
    bytes[got + 1] = static_cast<unsigned char>((b << 4) | (c >> 2));
    bytes[got + 2] = static_cast<unsigned char>((c << 6) | d);
  }
  // The last group, cut by the line or the count.
  for (; i < n && got < L; i += 4) {
    unsigned a = UUDecodeChar(text[i]);
    unsigned b = i + 1 < n ? UUDecodeChar(text[i + 1]) : 0;
    unsigned c = i + 2 < n ? UUDecodeChar(text[i + 2]) : 0;
    unsigned d = i + 3 < n ? UUDecodeChar(text[i + 3]) : 0;
    bytes[got++] = static_cast<unsigned char>((a << 2) | (b >> 4));
    if (got < L) bytes[got++] = static_cast<unsigned char>((b << 4) | (c >> 2));
    if (got < L) bytes[got++] = static_cast<unsigned char>((c << 6) | d);
  }
  return got;
}

// A part out of place fails the decode as a missing one does.
int MisplacedPart(MyStream& in, MyStream& out) {
  in.ClearComplete();
  in.TakeError();
  out.TakeError();
  return ncShortFile;
}

// The marker lines of split output, as read back: each part file carries its number and the
// number of parts. Parts read in the wrong order, or one twice, would decode to a wrong file.
class PartMarkers {
 public:
  // False when `line` is a marker that does not fit the series: its total differs from the
  // first one's, or its number is not that of the part being read (`partIndex`, 0 for the first
  // file, or -1 when the input is one text, where the numbers must rise one by one).
  bool Fits(std::string_view line, long partIndex) {
    uint64_t number = 0, total = 0;
    const bool begin = Parse(line, "------------ Part ", number, total);
    if (!begin && !Parse(line, "-------- End of part ", number, total)) return true;
    if (total_ && total != *total_) return false;
    total_ = total;
    uint64_t expected;
    if (partIndex >= 0) {
      expected = static_cast<uint64_t>(partIndex) + 1;
    } else if (!current_) {
      expected = number;
    } else {
      expected = begin ? *current_ + 1 : *current_;
    }
    if (number != expected) return false;
    current_ = number;
    return true;
  }

 private:
  // "<lead>N of M" followed by hyphens (blanks and a line end around them allowed).
  static bool Parse(std::string_view line, std::string_view lead, uint64_t& n, uint64_t& m) {
    if (line.substr(0, lead.size()) != lead) return false;
    line.remove_prefix(lead.size());
    auto number = [&](uint64_t& v) {
      size_t i = 0;
      v = 0;
      while (i < line.size() && i < 9 && line[i] >= '0' && line[i] <= '9') v = v * 10 + static_cast<uint64_t>(line[i++] - '0');
      line.remove_prefix(i);
      return i > 0;
    };
    if (!number(n) || line.substr(0, 4) != " of ") return false;
    line.remove_prefix(4);
    if (!number(m) || line.substr(0, 2) != " -") return false;
    for (char c : line.substr(1))
      if (c != '-' && c != ' ' && c != '\r' && c != '\n') return false;
    return true;
  }
  std::optional<uint64_t> total_, current_;
};

}  // namespace

int UUDecode(MyStream& in, MyStream& out, std::string& fileName, bool intelliCode, std::string& mode) {
  char buf[kBeginLineMax + 2];
  // 1. The begin line, looked for only at the start of a line.
  bool atLineStart = true, found = false;
  std::string beginLine;
  PartMarkers markers;
  while (!found) {
    size_t n = in.ReadLine(buf, kBeginSearchMax);
    if (n == 0) break;
    if (atLineStart && !markers.Fits(std::string_view(buf, n), in.PartIndex())) return MisplacedPart(in, out);
    found = atLineStart && n >= 6 && std::string_view(buf, 6) == "begin ";
    atLineStart = buf[n - 1] == '\n';
    if (found) beginLine.assign(buf, n);
  }
  if (!found) {
    out.TakeError();
    int readError = in.TakeError();
    if (readError != ncOk && readError != ncNoMoreFiles) return readError;
    in.MarkComplete();  // the whole input was read: progress is finished all the same
    return ncNoBegin;
  }
  // A begin line longer than one piece is taken whole, up to a sane length.
  while (!atLineStart) {
    size_t n = in.ReadLine(buf, kBeginSearchMax);
    if (n == 0) break;
    atLineStart = buf[n - 1] == '\n';
    if (beginLine.size() < kBeginLineMax) beginLine.append(buf, n);
  }

  std::string name;
  ParseBeginLine(beginLine, mode, name);
  name = NamePartOf(name);
  if (fileName.empty()) fileName = name;
  else if (fileName.back() == '/' || fileName.back() == '\\') fileName += name;

  int rc = out.Open(fileName, false, true, EstimateUUDecodedSize(in.Size()));
  if (rc != ncOk) return rc;
  in.MarkComplete();

  int firstL = -1;
  bool shortSeen = false, ended = false, anyDataLine = false;
  unsigned char bytes[kDataLineMax];
  while (!ended) {
    size_t n = in.ReadLine(buf, kDataLineMax);
    if (n == 0) break;
    bool startsLine = atLineStart;
    atLineStart = buf[n - 1] == '\n';
    size_t len = atLineStart ? n - 1 : n;
    bool isData = !intelliCode || (startsLine && LooksLikeDataLine(buf, len, firstL, shortSeen));
    if (isData && len > 0 && !(len == 3 && std::string_view(buf, 3) == "end")) {
      anyDataLine = true;
      int L = static_cast<int>(UUDecodeChar(buf[0]));
      if (firstL < 0) firstL = L;
      else if (L < firstL) shortSeen = true;
      if (L == 0) {
        ended = true;
        break;
      }
      if (out.Write(reinterpret_cast<char*>(bytes), DecodeUULine(buf, len, bytes)) != 0) break;
    } else if (startsLine && len == 3 && std::string_view(buf, 3) == "end") {
      ended = true;
    } else if (startsLine && !markers.Fits(std::string_view(buf, n), in.PartIndex())) {
      return MisplacedPart(in, out);
    }
  }
  if (ended && !anyDataLine) rc = ncShortFile;  // "end" before any data: nothing was decoded
  else if (!ended && !out.HasError() && !in.HasError()) rc = ncShortFile;
  else if (ended) {
    // The line after the data, normally "end"; then the end marker of the last part.
    size_t n = in.ReadLine(buf, kDataLineMax);
    if (n > 0 && !markers.Fits(std::string_view(buf, n), in.PartIndex())) return MisplacedPart(in, out);
    n = in.ReadLine(buf, kDataLineMax);
    if (n > 0 && !markers.Fits(std::string_view(buf, n), in.PartIndex())) return MisplacedPart(in, out);
  }
  return routine::DecodeResult(rc, in, out);
}

}  // namespace encoder
