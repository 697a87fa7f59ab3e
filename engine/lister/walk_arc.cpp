// ARC and PAK: a chain of 29-byte headers, each followed by its data, up to the end mark.
#include "engine/lister/walker.h"

namespace engine {

namespace {

constexpr int64_t kHeaderSize = 29;
// Method 1 (the oldest stored form) has no original-size field: its header is 4 bytes shorter.
constexpr int64_t kOldHeaderSize = 25;
constexpr uint8_t kMarker = 0x1A;

class ArcWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override { L.HeaderSize = kHeaderSize; }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    const int64_t start = L.ArchiveStart - 1;
    if (h[0] != kMarker) L.Fail(msg::HeaderIdError);
    const uint8_t method = h[1];
    if (method == 0) {
      L.EndWalk();
      return;
    }
    const bool old = method == 1;
    const uint32_t packed = Get32(h + 15);
    const uint32_t unpacked = old ? packed : Get32(h + 25);
    std::string name(reinterpret_cast<const char*>(h + 2), 13);
    name.resize(name.find('\0') == std::string::npos ? 13 : name.find('\0'));
    L.SetEntryName(name);
    if (L.NameMatches()) {
      // Date and time words stored in that order: exchanged into the DOS order.
      L.FileDate = TArcLister::DosToDateTime(Get16(h + 19) << 16 | Get16(h + 21));
      L.VersionMadeBy = 0;
      L.VersionNeeded = 0;
      L.CRC = Get16(h + 23);
      L.MethodCode = method;
      L.MethodName = L.GetMethodName(method);
      L.InternalAttr = 32;
      L.ExternalAttr = 32;
      L.ReportEntry(packed, unpacked);
    }
    L.SetNextHeader(start, static_cast<uint64_t>(old ? kOldHeaderSize : kHeaderSize) + packed);
  }

  void CheckEnd(TArcLister& L) override {
    uint8_t mark[2];
    if (!L.TryReadAt(L.HeaderPos, mark, 2) || mark[0] != kMarker || mark[1] != 0) L.Fail(msg::ReadError);
  }
};

}  // namespace

std::unique_ptr<FormatWalker> NewArcWalker() { return std::make_unique<ArcWalker>(); }

}  // namespace engine
