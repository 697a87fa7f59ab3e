// GZIP and the formats that share its signatures (compress, pack, LZH-compressed): one entry,
// listed from the header and the trailer without decompressing.
#include <sys/stat.h>

#include "engine/core/shared_routines.h"
#include "engine/formats/gzip/gzip_header.h"
#include "engine/lister/walker.h"

namespace engine {

namespace {

class GzipWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override { L.HeaderSize = kGzipHeaderSize; }

  void ParseEntryHeader(TArcLister& L, const uint8_t*) override {
    const int64_t start = L.ArchiveStart - 1;
    GzipMemberHeader h;
    const bool whole = ReadGzipMemberHeader(L.Archive(), start, h);
    struct stat st {};
    const bool haveStat = ::stat(L.WalkedFile().c_str(), &st) == 0;
    L.FileName.clear();
    if (h.IsGzip()) {
      // A header cut short, or a name that runs into the trailer, is a truncated file.
      if (!whole || L.ArchiveEnd - start < kGzipHeaderSize + kGzipTrailerSize ||
          h.dataPos > L.ArchiveEnd - kGzipTrailerSize)
        L.Fail(msg::ReadError);
      uint8_t trailer[kGzipTrailerSize];
      L.ReadExactAt(L.ArchiveEnd - kGzipTrailerSize, trailer, sizeof trailer);
      L.FileDate = UnixToDateTime(h.mtime);
      L.CRC = Get32(trailer);
      L.UnpackedSize = Get32(trailer + 4);
      L.PackedSize = L.ArchiveSize - kGzipTrailerSize;
      L.MethodCode = h.method == 0 || h.method == 8 ? h.method : 10;
      if (h.flags & kGzipFlagName) L.SetEntryName(h.name, NameCodePage::Latin1);
      const int64_t data = L.ArchiveEnd - kGzipTrailerSize - h.dataPos;
      if (h.method == 8 && !PlausibleDeflatedSize(data, Get32(trailer + 4))) L.Fail(msg::ReadError);
    } else if (h.IsOtherFamily()) {
      L.FileDate = haveStat ? UnixToDateTime(st.st_mtime) : 0;
      L.CRC = 0;
      L.PackedSize = L.UnpackedSize = std::max<int64_t>(0, L.ArchiveSize - kGzipTrailerSize);
      L.MethodCode = h.signature == 0x9D1F ? 1 : h.signature == 0x1E1F ? 2 : 3;
    } else {
      L.EndWalk();
      return;
    }
    L.MethodName = L.GetMethodName(L.MethodCode);
    L.ExternalAttr = haveStat && !(st.st_mode & S_IWUSR) ? 33 : 32;  // archive, and read-only
    if (L.FileName.empty()) {
      // The archive's own name without its extensions: the folder part is never cut. A name
      // from disk keeps its bytes, as does the name gzip stores (a Unix tool's).
      const std::string& fn = L.GetArchiveFile();
      std::string folder = ExtractFilePath(fn), name = ExtractFileName(fn);
      L.SetEntryName(folder + name.substr(0, name.rfind('.')), NameCodePage::Latin1);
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
};

}  // namespace

std::unique_ptr<FormatWalker> NewGzipWalker() { return std::make_unique<GzipWalker>(); }

}  // namespace engine
