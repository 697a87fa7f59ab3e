// BH: 37-byte local headers, each followed by its name and packed data; a 32-bit trailer
// closes the archive.
#include "engine/core/archive_input.h"
#include "engine/lister/walk_text.h"
#include "engine/lister/walker.h"

namespace engine {
namespace {

constexpr uint32_t kBhSignature = 0x07054842;
constexpr int64_t kBhFixedPart = 37;
constexpr int64_t kBhTrailer = 4;

class BhWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override { L.HeaderSize = kBhFixedPart; }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    const int64_t start = L.ArchiveStart - 1;
    const uint16_t nameLength = Get16(h + 33);
    // A header must say it is one; anything else inside the archive is damage, not its end.
    if (Get32(h) != kBhSignature || Get16(h + 4) != kBhFixedPart + nameLength) L.Fail(msg::BadFileHeader);
    std::string name(nameLength, '\0');
    L.ReadExactAt(start + kBhFixedPart, name.data(), name.size());
    L.SetEntryName(TextUpToZero(name));
    const int64_t packed = Get32(h + 15), unpacked = Get32(h + 19);
    if (L.NameMatches()) {
      L.VersionMadeBy = h[7];
      L.VersionNeeded = h[8];
      L.FileDate = TArcLister::DosToDateTime(Get32(h + 11));
      L.CRC = Get32(h + 23);
      L.MethodCode = h[10];
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.InternalAttr = Get16(h + 27);
      L.ExternalAttr = Get16(h + 27);
      L.ReportEntry(packed, unpacked);
    }
    L.SetNextHeader(start + kBhFixedPart + nameLength, static_cast<uint64_t>(packed));
  }

  // Only the trailer may follow the last entry; less means the archive was cut short.
  void CheckEnd(TArcLister& L) override {
    if (L.ArchiveEnd - L.HeaderPos != kBhTrailer) L.Fail(msg::ReadError);
  }
};

}  // namespace

std::unique_ptr<FormatWalker> NewBhWalker() { return std::make_unique<BhWalker>(); }

}  // namespace engine
