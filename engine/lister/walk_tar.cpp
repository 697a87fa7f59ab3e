// TAR: 512-byte headers, each followed by its data rounded up to whole blocks. Long names
// (GNU 'L') and pax records ('x', 'g') come as entries of their own before the entry they name.
#include <cstring>
#include <optional>

#include "engine/lister/walker.h"

namespace engine {

namespace {

constexpr int64_t kBlock = 512;
// Long names and pax records are short texts; more than this is no header we list.
constexpr uint64_t kMaxMetaData = 1 << 20;

// Numeric field: octal digits (leading blanks, ended by a blank or zero), or GNU base-256 when
// the first byte has its top bit set. Saturates instead of overflowing.
std::optional<int64_t> TarNumber(const uint8_t* p, size_t n) {
  if (p[0] & 0x80) {
    const bool negative = p[0] & 0x40;
    uint64_t v = p[0] & 0x3F;
    for (size_t i = 1; i < n; ++i) {
      if (v > (UINT64_MAX >> 8)) return std::nullopt;
      v = (v << 8) | p[i];
    }
    if (negative) {
      // Two's complement over the field's width; only values that fit 64 bits are taken.
      if (n > 8) return std::nullopt;
      uint64_t full = v | (~0ull << (8 * n - 2));
      return static_cast<int64_t>(full);
    }
    if (v > INT64_MAX) return std::nullopt;
    return static_cast<int64_t>(v);
  }
  size_t i = 0;
  while (i < n && p[i] == ' ') ++i;
  int64_t v = 0;
  for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i) v = (v << 3) | (p[i] - '0');
  if (i < n && p[i] != ' ' && p[i] != 0) return std::nullopt;
  return v;
}

bool ChecksumValid(const uint8_t* h) {
  auto stored = TarNumber(h + 148, 8);
  if (!stored) return false;
  int64_t unsignedSum = 0, signedSum = 0;
  for (int i = 0; i < kBlock; ++i) {
    const uint8_t c = (i >= 148 && i < 156) ? ' ' : h[i];
    unsignedSum += c;
    signedSum += static_cast<int8_t>(c);
  }
  return *stored == unsignedSum || *stored == signedSum;
}

std::string Field(const uint8_t* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len]) ++len;
  return std::string(reinterpret_cast<const char*>(p), len);
}

// Blanks and control characters go at both ends.
std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<uint8_t>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<uint8_t>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// The records of a pax header that the listing uses.
struct PaxRecords {
  std::optional<std::string> path;
  std::optional<int64_t> size;
  std::optional<int64_t> mtime;
};

// "LEN key=value\n" records; a malformed record ends the parse.
void ParsePax(const std::string& data, PaxRecords& out) {
  size_t pos = 0;
  while (pos < data.size()) {
    size_t sp = data.find(' ', pos);
    if (sp == std::string::npos) return;
    uint64_t len = 0;
    for (size_t i = pos; i < sp; ++i) {
      if (data[i] < '0' || data[i] > '9' || len > data.size()) return;
      len = len * 10 + static_cast<uint64_t>(data[i] - '0');
    }
    if (len <= sp - pos || len > data.size() - pos || data[pos + len - 1] != '\n') return;
    std::string record = data.substr(sp + 1, pos + len - 1 - (sp + 1));
    size_t eq = record.find('=');
    if (eq != std::string::npos) {
      std::string key = record.substr(0, eq), value = record.substr(eq + 1);
      auto number = [&value]() -> std::optional<int64_t> {
        // Whole seconds of a decimal (mtime may carry a fraction).
        int64_t v = 0;
        size_t i = value[0] == '-' ? 1 : 0;
        if (i >= value.size()) return std::nullopt;
        for (; i < value.size() && value[i] != '.'; ++i) {
          if (value[i] < '0' || value[i] > '9' || v > INT64_MAX / 10 - 10) return std::nullopt;
          v = v * 10 + (value[i] - '0');
        }
        return value[0] == '-' ? -v : v;
      };
      if (key == "path") out.path = value;
      else if (key == "size") out.size = number();
      else if (key == "mtime") out.mtime = number();
    }
    pos += len;
  }
}

class TarWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override { L.HeaderSize = kBlock; }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    const int64_t start = L.ArchiveStart - 1;
    int64_t dataPos = start + kBlock;
    if (Field(h, 100).empty() && AllZero(h, kBlock)) {
      L.EndWalk();
      return;
    }
    if (!ChecksumValid(h)) L.Fail(msg::HeaderCrcError);
    const char type = static_cast<char>(h[156]);
    auto sizeField = TarNumber(h + 124, 12);
    if (!sizeField || *sizeField < 0) L.Fail(msg::BadFileHeader);
    if (type == 'S') {
      // GNU sparse: a long sparse map goes on in extension blocks before the data.
      for (bool more = h[482] != 0; more; dataPos += kBlock) {
        uint8_t ext[kBlock];
        L.ReadExactAt(dataPos, ext, sizeof ext);
        more = ext[504] != 0;
      }
    }
    const bool meta = type == 'L' || type == 'x' || type == 'g' || type == 'K' || type == 'N' || type == 'V';
    int64_t size = *sizeField;
    // A pax size stands for sizes the header field cannot hold.
    if (!meta && pax_.size) size = *pax_.size;
    else if (!meta && global_.size) size = *global_.size;
    if (size < 0) L.Fail(msg::BadFileHeader);
    const uint64_t dataSize = NoData(type) ? 0 : static_cast<uint64_t>(size);
    if (dataSize > static_cast<uint64_t>(L.ArchiveEnd - dataPos)) L.Fail(msg::ReadError);
    const uint64_t skip = (dataSize + kBlock - 1) / kBlock * kBlock;

    switch (type) {
      case 'L':
        longName_ = Trimmed(UpToZero(MetaData(L, dataPos, dataSize)));
        break;
      case 'x':
        ParsePax(MetaData(L, dataPos, dataSize), pax_);
        break;
      case 'g':
        ParsePax(MetaData(L, dataPos, dataSize), global_);
        break;
      case 'K':  // long link target: the listing shows no targets
      case 'N':  // old GNU long-name script
      case 'V':  // volume label
      case 'M':  // continuation of a file from the previous volume
        break;
      default:
        Report(L, h, type, static_cast<int64_t>(dataSize));
        break;
    }
    L.SetNextHeader(dataPos, skip);
  }

  void CheckEnd(TArcLister& L) override {
    // Only the end-of-archive blocks (or nothing) may be left.
    const int64_t left = L.ArchiveEnd - L.HeaderPos;
    if (left < 0) L.Fail(msg::ReadError);
    std::vector<uint8_t> rest(static_cast<size_t>(left));
    L.ReadExactAt(L.HeaderPos, rest.data(), rest.size());
    if (!AllZero(rest.data(), rest.size())) L.Fail(msg::ReadError);
  }

 private:
  // Links, folders, devices and pipes carry no data, whatever their size field says.
  static bool NoData(char type) {
    return type == '1' || type == '2' || type == '3' || type == '4' || type == '5' || type == '6';
  }

  static bool IsFileType(char type) {
    return type == '\0' || type == '0' || type == '1' || type == '7' || type == 'S';
  }

  static bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (p[i]) return false;
    return true;
  }

  static std::string UpToZero(const std::string& s) { return s.substr(0, s.find('\0')); }

  static std::string MetaData(TArcLister& L, int64_t pos, uint64_t size) {
    if (size > kMaxMetaData) L.Fail(msg::BadFileHeader);
    std::string data(size, '\0');
    L.ReadExactAt(pos, data.data(), data.size());
    return data;
  }

  void Report(TArcLister& L, const uint8_t* h, char type, int64_t dataSize) {
    std::string name;
    if (!longName_.empty()) {
      name = longName_;
    } else if (pax_.path) {
      name = *pax_.path;
    } else if (global_.path) {
      name = *global_.path;
    } else {
      name = Field(h, 100);
      // POSIX ustar keeps the front of a long path in the prefix field.
      if (std::memcmp(h + 257, "ustar\0", 6) == 0 && h[345] != 0) name = Field(h + 345, 155) + "/" + name;
    }
    name = Trimmed(name);
    int64_t size = dataSize;
    if (type == 'S') size = TarNumber(h + 483, 12).value_or(size);  // GNU sparse: the full size
    auto mtime = pax_.mtime ? pax_.mtime : global_.mtime ? global_.mtime : TarNumber(h + 136, 12);
    longName_.clear();
    pax_ = PaxRecords();
    if (name.empty()) {
      L.EndWalk();
      return;
    }
    // Rows are files: plain files and hard links (and the contiguous and sparse variants of a
    // plain file), never folders, symbolic links, devices or pipes.
    if (!IsFileType(type) || name.back() == '/' || name.back() == '\\') return;
    L.SetEntryName(name);
    L.FileDate = UnixToDateTime(mtime.value_or(0));
    L.PackedSize = L.UnpackedSize = std::max<int64_t>(size, 0);
    L.CRC = static_cast<uint32_t>(TarNumber(h + 148, 8).value_or(0));
    L.MethodCode = 0;
    L.MethodName = "Stored";
    L.InternalAttr = 0;
    L.ExternalAttr = 0;
    L.VersionMadeBy = 0;
    L.VersionNeeded = 0;
    L.ReportEntry(L.PackedSize, L.UnpackedSize, false);
  }

  std::string longName_;
  PaxRecords pax_, global_;
};

}  // namespace

std::unique_ptr<FormatWalker> NewTarWalker() { return std::make_unique<TarWalker>(); }

}  // namespace engine
