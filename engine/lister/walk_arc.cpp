// ARC and PAK: a chain of headers, each followed by its data, up to the end mark.
#include "engine/formats/arc/arc_header.h"
#include "engine/lister/walker.h"

namespace engine {

namespace {

class ArcWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override { L.HeaderSize = kArcHeaderSize; }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    // ArchiveStart is one past the current header's file offset, so start is where this header
    // begins.
    const int64_t start = L.ArchiveStart - 1;
    ArcHeader a;
    if (!ParseArcHeader(h, kArcHeaderSize, a)) L.Fail(msg::HeaderIdError);
    if (a.IsEnd()) {
      L.EndWalk();
      return;
    }
    L.SetEntryName(a.name);
    if (L.NameMatches()) {
      L.FileDate = TArcLister::DosToDateTime(a.DosDateTime());
      // ARC headers keep no version fields, so both are reported as 0.
      L.VersionMadeBy = 0;
      L.VersionNeeded = 0;
      L.CRC = a.crc;
      L.MethodCode = a.method;
      L.MethodName = L.GetMethodName(a.method);
      // 32 is the archive attribute, set because ARC stores no attributes.
      L.InternalAttr = 32;
      L.ExternalAttr = 32;
      L.ReportEntry(a.packedSize, a.unpackedSize);
    }
    // The data follows the header, so the next header is at start + header length + packed size;
    // for example, a 29-byte header with 100 packed bytes at offset 0 puts the next one at 129.
    L.SetNextHeader(start, static_cast<uint64_t>(a.Length()) + a.packedSize);
  }

  void CheckEnd(TArcLister& L) override {
    uint8_t mark[2];
    // Only the marker followed by a zero byte may follow the last entry; anything else, or fewer
    // than two bytes, means the archive was cut short.
    if (!L.TryReadAt(L.HeaderPos, mark, 2) || mark[0] != kArcMarker || mark[1] != 0) L.Fail(msg::ReadError);
  }
};

}  // namespace

std::unique_ptr<FormatWalker> NewArcWalker() { return std::make_unique<ArcWalker>(); }

}  // namespace engine
