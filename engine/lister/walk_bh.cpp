// BH: 37-byte local headers, each followed by its name and packed data; a 32-bit trailer
// closes the archive.
#include "engine/formats/bh/bh_header.h"
#include "engine/core/shared_routines.h"
#include "engine/lister/walk_text.h"
#include "engine/lister/walker.h"

namespace engine {
namespace {

class BhWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override {
    L.HeaderSize = kBhHeaderSize;
    first_ = L.ArchiveStart - 1;
  }

  void ParseEntryHeader(TArcLister& L, const uint8_t* raw) override {
    const int64_t start = L.ArchiveStart - 1;
    BhHeader h;
    // A header must say it is one; anything else inside the archive is damage, not its end.
    if (!ParseBhHeader(raw, h) || !h.IsValid()) L.Fail(msg::BadFileHeader);
    std::string name(h.nameLength, '\0');
    L.ReadExactAt(start + int64_t{kBhHeaderSize}, name.data(), name.size());
    L.SetEntryName(UpToZero(name));
    if (L.NameMatches()) {
      L.VersionMadeBy = h.versionMadeBy;
      L.VersionNeeded = h.versionNeeded;
      L.FileDate = TArcLister::DosToDateTime(h.dosDateTime);
      L.CRC = h.crc32;
      L.MethodCode = h.method;
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.InternalAttr = h.attributes;
      L.ExternalAttr = h.attributes;
      L.ReportEntry(h.packedSize, h.originalSize);
    }
    L.SetNextHeader(start + static_cast<int64_t>(h.DataOffset()), h.packedSize);
  }

  // Only the trailer may follow the last entry, and it counts the bytes of the entries.
  void CheckEnd(TArcLister& L) override {
    switch (CheckBhEnd(L.Archive(), first_, L.HeaderPos)) {
      case BhEnd::Trailer: return;
      case BhEnd::Cut: L.Fail(msg::ReadError);
      case BhEnd::Damaged: L.Fail(msg::BadFileHeader);
    }
  }

 private:
  int64_t first_ = 0;
};

}  // namespace

std::unique_ptr<FormatWalker> NewBhWalker() { return std::make_unique<BhWalker>(); }

}  // namespace engine
