// ARJ: main header, then local headers each followed by its data; an entry that goes on in the
// next volume (SET.ARJ, SET.A01 ...) is followed there and reported once with its sizes summed.
#include <vector>

#include "engine/core/shared_routines.h"
#include "engine/formats/arj/arj_header.h"
#include "engine/lister/walker.h"

namespace engine {

namespace {

constexpr int64_t kFixedSize = 34;

// One header read through the shared record parser, and where what follows it starts.
struct BasicHeader {
  ArjHeader h;
  int64_t dataPos = 0;
  bool endMark = false;
};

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
    uint64_t packed = b.h.packedSize, unpacked = b.h.unpackedSize;
    while (b.h.ContinuesInNextVolume()) {
      // The header of the entry's next part becomes the current one.
      std::string name = NextVolumeName(L.GetArchiveFile(), volume_);
      if (name.empty()) L.Fail(msg::OpenError, volume_);
      L.OpenNextPart(ExtractFileName(name), volume_);
      const int64_t first = ReadMainHeader(L, 0);
      b = ReadBasicHeader(L, first);
      if (b.endMark) L.Fail(msg::ReadError, volume_);
      packed += b.h.packedSize;
      unpacked += b.h.unpackedSize;
    }
    const ArjHeader& h = b.h;
    L.SetEntryName(h.name, ArjNamePage(h.hostOs));
    // Folder entries (arj -a1) are no rows.
    if (h.fileType != kArjTypeFolder && L.NameMatches()) {
      L.FileComment = h.comment;
      // ARJ for UNIX (and NeXT) keeps the time as Unix seconds, the others as DOS date and time.
      L.FileDate = h.UnixTime() ? UnixToDateTime(h.timeStamp) : TArcLister::DosToDateTime(h.timeStamp);
      L.VersionMadeBy = h.archiverVersion;
      L.VersionNeeded = h.minVersion;
      L.CRC = h.crc32;
      L.MethodCode = h.method;
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.InternalAttr = 32;
      L.ExternalAttr = 32;
      L.ReportEntry(static_cast<int64_t>(packed), static_cast<int64_t>(unpacked));
    }
    L.SetNextHeader(b.dataPos, h.packedSize);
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
    switch (ReadArjHeader(L.Archive(), pos, b.h, b.dataPos)) {
      case ArjRead::Ok:
        break;
      case ArjRead::End:
        b.endMark = true;
        break;
      case ArjRead::BadId:
        L.Fail(msg::HeaderIdError);
      case ArjRead::BadSize:
        L.Fail(msg::BadFileHeader);
      case ArjRead::CrcMismatch:
        L.Fail(msg::HeaderCrcError);
      case ArjRead::Truncated:
        L.Fail(msg::ReadError);
    }
    if (!b.endMark && b.dataPos > L.ArchiveEnd) L.Fail(msg::ReadError);
    return b;
  }

  // Reads a main header at pos (its archive comment replaces ArchiveComment); returns the
  // position of the first local header.
  static int64_t ReadMainHeader(TArcLister& L, int64_t pos) {
    BasicHeader b = ReadBasicHeader(L, pos);
    if (b.endMark) L.Fail(msg::BadFileHeader);
    L.ArchiveComment = b.h.comment;
    return b.dataPos;
  }

  std::string volume_ = "0";
};

}  // namespace

std::unique_ptr<FormatWalker> NewArjWalker() { return std::make_unique<ArjWalker>(); }

}  // namespace engine
