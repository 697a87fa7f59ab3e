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
      int64_t dataStart = start + kHeaderSize;
      if (h[3] & kFlagExtra) {
        uint8_t len[2];
        L.ReadExactAt(dataStart, len, 2);
        dataStart += 2 + Get16(len);
      }
      if (h[3] & kFlagName) L.SetEntryName(StoredName(L, dataStart));
      // At most: a comment may still lie between the name and the data.
      const int64_t data = L.ArchiveEnd - kTrailerSize - dataStart;
      if (h[2] == 8 && !PlausibleDeflatedSize(data, Get32(trailer + 4)))
        L.Fail(msg::ReadError);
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
  // A file cut short keeps no trailer: its last 8 bytes are compressed data, whose "size" is
  // mostly far beyond what deflate makes of the data there (at most 1032 bytes per byte).
  // Checked without inflating; a size below the data's length proves nothing, since several
  // members may follow each other and the trailer is the last one's.
  static bool PlausibleDeflatedSize(int64_t data, uint32_t size) {
    constexpr int64_t kMaxRatio = 1032, kSlack = 64;
    return data >= 0 && int64_t{size} <= data * kMaxRatio + kSlack;
  }

  // The zero-terminated original name at pos (after the header and the extra field); pos ends
  // after its terminator.
  static std::string StoredName(TArcLister& L, int64_t& pos) {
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
    pos += static_cast<int64_t>(end) + 1;
    buf.resize(end);
    return buf;
  }
};

}  // namespace

std::unique_ptr<FormatWalker> NewGzipWalker() { return std::make_unique<GzipWalker>(); }

}  // namespace engine
