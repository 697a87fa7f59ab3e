// ARJ: main header, then local headers each followed by its data; an entry that goes on in the
// next volume (SET.ARJ, SET.A01 ...) is followed there and reported once with its sizes summed.
#include <vector>

#include "engine/core/shared_routines.h"
#include "engine/crc.h"
#include "engine/lister/walker.h"

namespace engine {

namespace {

constexpr uint16_t kArjId = 0xEA60;
constexpr int64_t kFixedSize = 34;
constexpr uint16_t kMaxBasicHeader = 2600;
constexpr uint8_t kFlagVolume = 0x04;  // the entry goes on in the next volume
constexpr size_t kMaxComment = 2500;
constexpr uint8_t kHostUnix = 2, kHostNext = 8;

// One header: its basic part and where what follows it (the entry's data) starts.
struct BasicHeader {
  std::vector<uint8_t> bytes;  // from the first-header-size byte on, basicSize bytes
  int64_t dataPos = 0;
  bool endMark = false;
};

// Text up to the first zero byte from off, within the header; off moves past the zero.
std::string ZeroTerminated(const std::vector<uint8_t>& b, size_t& off, size_t limit) {
  std::string s;
  while (off < b.size() && b[off] != 0) {
    if (s.size() < limit) s += static_cast<char>(b[off]);
    ++off;
  }
  ++off;
  return s;
}

class ArjWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override {
    L.HeaderSize = kFixedSize;
    volume_.assign(1, '0');  // the first volume
    L.ArchiveStart = ReadMainHeader(L, L.ArchiveStart - 1) + 1;
  }

  void ParseEntryHeader(TArcLister& L, const uint8_t*) override {
    const int64_t start = L.ArchiveStart - 1;
    BasicHeader b = ReadBasicHeader(L, start);
    if (b.endMark) {
      L.EndWalk();
      return;
    }
    uint64_t packed = Get32(&b.bytes[12]), unpacked = Get32(&b.bytes[16]);
    while (b.bytes[4] & kFlagVolume) {
      // The header of the entry's next part becomes the current one.
      std::string name = NextVolumeName(L.GetArchiveFile(), volume_);
      if (name.empty()) L.Fail(msg::OpenError, volume_);
      L.OpenNextPart(ExtractFileName(name), volume_);
      const int64_t first = ReadMainHeader(L, 0);
      b = ReadBasicHeader(L, first);
      if (b.endMark) L.Fail(msg::ReadError, volume_);
      packed += Get32(&b.bytes[12]);
      unpacked += Get32(&b.bytes[16]);
    }
    const std::vector<uint8_t>& h = b.bytes;
    size_t off = h[0];
    L.SetEntryName(ZeroTerminated(h, off, h.size()));
    if (L.NameMatches()) {
      L.FileComment = ZeroTerminated(h, off, kMaxComment);
      // ARJ for UNIX (and NeXT) keeps the time as Unix seconds, the others as DOS date and time.
      const uint8_t host = h[3];
      L.FileDate = host == kHostUnix || host == kHostNext ? UnixToDateTime(Get32(&h[8]))
                                                         : TArcLister::DosToDateTime(Get32(&h[8]));
      L.VersionMadeBy = h[1];
      L.VersionNeeded = h[2];
      L.CRC = Get32(&h[20]);
      L.MethodCode = h[5];
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.InternalAttr = 32;
      L.ExternalAttr = 32;
      L.ReportEntry(static_cast<int64_t>(packed), static_cast<int64_t>(unpacked));
    }
    L.SetNextHeader(b.dataPos, Get32(&h[12]));
  }

  void CheckEnd(TArcLister& L) override {
    // What is left must be the end mark: an id and a basic header size of 0.
    uint8_t mark[4];
    if (!L.TryReadAt(L.HeaderPos, mark, 4) || Get16(mark) != kArjId || Get16(mark + 2) != 0) L.Fail(msg::ReadError);
  }

 private:
  // Reads the id, the basic header (checked against its CRC-32) and the extended headers at pos.
  static BasicHeader ReadBasicHeader(TArcLister& L, int64_t pos) {
    BasicHeader b;
    uint8_t head[4];
    L.ReadExactAt(pos, head, 4);
    if (Get16(head) != kArjId) L.Fail(msg::HeaderIdError);
    const uint16_t size = Get16(head + 2);
    if (size == 0) {
      b.endMark = true;
      return b;
    }
    // The basic header holds at least the fields up to the CRC-32 and the first header size
    // points inside it.
    if (size > kMaxBasicHeader || size < 30) L.Fail(msg::BadFileHeader);
    b.bytes.resize(size);
    L.ReadExactAt(pos + 4, b.bytes.data(), size);
    uint8_t crc[4];
    L.ReadExactAt(pos + 4 + size, crc, 4);
    if (Crc32Of(b.bytes.data(), size) != Get32(crc)) L.Fail(msg::HeaderCrcError);
    if (b.bytes[0] < 26 || b.bytes[0] > size) L.Fail(msg::BadFileHeader);
    int64_t p = pos + 4 + size + 4;
    for (;;) {
      uint8_t ext[2];
      L.ReadExactAt(p, ext, 2);
      p += 2;
      const uint16_t extSize = Get16(ext);
      if (extSize == 0) break;
      if (p + extSize + 4 > L.ArchiveEnd) L.Fail(msg::ReadError);
      p += extSize + 4;
    }
    b.dataPos = p;
    return b;
  }

  // Reads a main header at pos (its archive comment replaces ArchiveComment); returns the
  // position of the first local header.
  static int64_t ReadMainHeader(TArcLister& L, int64_t pos) {
    BasicHeader b = ReadBasicHeader(L, pos);
    if (b.endMark) L.Fail(msg::BadFileHeader);
    size_t off = b.bytes[0];
    ZeroTerminated(b.bytes, off, b.bytes.size());  // the archive's own name
    L.ArchiveComment = ZeroTerminated(b.bytes, off, kMaxComment);
    return b.dataPos;
  }

  std::string volume_ = "0";
};

}  // namespace

std::unique_ptr<FormatWalker> NewArjWalker() { return std::make_unique<ArjWalker>(); }

}  // namespace engine
