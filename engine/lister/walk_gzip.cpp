// GZIP and the formats that share its signatures (compress, pack, LZH-compressed): one entry,
// listed from the header and the trailer without decompressing.
#include <sys/stat.h>

#include "engine/core/shared_routines.h"
#include "engine/lister/walker.h"

namespace engine {

namespace {

constexpr int64_t kHeaderSize = 10;
constexpr int64_t kTrailerSize = 8;
constexpr uint8_t kFlagExtra = 0x04, kFlagName = 0x08;
constexpr size_t kMaxName = 255;

class GzipWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override { L.HeaderSize = kHeaderSize; }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    const int64_t start = L.ArchiveStart - 1;
    const uint16_t sig = Get16(h);
    struct stat st {};
    const bool haveStat = ::stat(L.WalkedFile().c_str(), &st) == 0;
    L.FileName.clear();
    if (sig == 0x8B1F || sig == 0x9E1F) {
      if (L.ArchiveEnd - start < kHeaderSize + kTrailerSize) L.Fail(msg::ReadError);
      uint8_t trailer[kTrailerSize];
      L.ReadExactAt(L.ArchiveEnd - kTrailerSize, trailer, sizeof trailer);
      L.FileDate = UnixToDateTime(Get32(h + 4));
      L.CRC = Get32(trailer);
      L.UnpackedSize = Get32(trailer + 4);
      L.PackedSize = L.ArchiveSize - kTrailerSize;
      L.MethodCode = h[2] == 0 || h[2] == 8 ? h[2] : 10;
      if (h[3] & kFlagName) L.SetEntryName(StoredName(L, start, h[3]));
    } else if (sig == 0x9D1F || sig == 0x1E1F || sig == 0xA01F) {
      L.FileDate = haveStat ? UnixToDateTime(st.st_mtime) : 0;
      L.CRC = 0;
      L.PackedSize = L.UnpackedSize = std::max<int64_t>(0, L.ArchiveSize - kTrailerSize);
      L.MethodCode = sig == 0x9D1F ? 1 : sig == 0x1E1F ? 2 : 3;
    } else {
      L.EndWalk();
      return;
    }
    L.MethodName = L.GetMethodName(L.MethodCode);
    L.ExternalAttr = haveStat && !(st.st_mode & S_IWUSR) ? 33 : 32;  // archive, and read-only
    if (L.FileName.empty()) {
      // The archive's own name without its extensions: the folder part is never cut.
      const std::string& fn = L.GetArchiveFile();
      std::string folder = ExtractFilePath(fn), name = ExtractFileName(fn);
      L.SetEntryName(folder + name.substr(0, name.rfind('.')));
    }
    const int64_t packed = L.PackedSize, unpacked = L.UnpackedSize;
    L.AddTotals(packed, unpacked);
    L.CalcRatio(packed, unpacked);
    ++L.EntryCount;
    L.FireReadEvents(&L, L.EntryCount);
    L.EndWalk();
  }

 private:
  // The zero-terminated original name after the header (and the extra field when there is one).
  static std::string StoredName(TArcLister& L, int64_t start, uint8_t flags) {
    int64_t pos = start + kHeaderSize;
    if (flags & kFlagExtra) {
      uint8_t len[2];
      L.ReadExactAt(pos, len, 2);
      pos += 2 + Get16(len);
    }
    const int64_t avail = L.ArchiveEnd - kTrailerSize - pos;
    if (avail <= 0) L.Fail(msg::ReadError);
    std::string buf(static_cast<size_t>(std::min<int64_t>(avail, kMaxName + 1)), '\0');
    L.ReadExactAt(pos, buf.data(), buf.size());
    size_t end = buf.find('\0');
    if (end == std::string::npos) {
      // No terminator before the data: a name this long is no gzip name.
      if (buf.size() <= kMaxName) L.Fail(msg::ReadError);
      end = kMaxName;
    }
    buf.resize(end);
    return buf;
  }
};

}  // namespace

std::unique_ptr<FormatWalker> NewGzipWalker() { return std::make_unique<GzipWalker>(); }

}  // namespace engine
