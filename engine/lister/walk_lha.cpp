// LHA levels 0, 1 and 2 (header records in formats/lha); a header size byte of 0 ends the archive.
#include "engine/core/archive_input.h"
#include "engine/core/date_time.h"
#include "engine/formats/lha/lha_header.h"
#include "engine/lister/walker.h"

namespace engine {
namespace {

class LhaWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override { L.HeaderSize = kLhaFixedPart; }

  void ParseEntryHeader(TArcLister& L, const uint8_t*) override {
    LhaHeader h;
    switch (ReadLhaHeader(L.Archive(), L.ArchiveStart - 1, h)) {
      case LhaRead::End: return L.EndWalk();
      // Level 3 headers have another layout: refuse them rather than list garbage.
      case LhaRead::Unsupported: L.Fail(msg::UnsupportedVersion);
      case LhaRead::BadHeader:
      case LhaRead::Damaged: L.Fail(msg::BadFileHeader);
      case LhaRead::Truncated: L.Fail(msg::ReadError);
      case LhaRead::Ok: break;
    }
    L.SetEntryName(h.name, h.NamePage());
    if (L.NameMatches()) {
      L.FileDate = h.unixTime ? UnixToDateTime(*h.unixTime) : TArcLister::DosToDateTime(h.dosDateTime);
      L.VersionMadeBy = L.VersionNeeded = 0;
      L.CRC = h.crc;
      L.MethodCode = static_cast<uint8_t>(h.method[3]);
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.InternalAttr = 32;
      L.ExternalAttr = h.attribute | h.level << 8 | (h.scrambled ? 0x8000 : 0);
      L.ReportEntry(static_cast<int64_t>(h.packed), h.original);
    }
    L.SetNextHeader(h.start + 2 + h.headerSize, h.packedField);
  }

  // Without the end byte the archive may still end at an entry's end; anything else after the
  // last entry means it was cut short.
  void CheckEnd(TArcLister& L) override {
    if (L.HeaderPos == L.ArchiveEnd) return;
    uint8_t endByte = 0xFF;
    if (!L.TryReadAt(L.HeaderPos, &endByte, 1) || endByte != 0) L.Fail(msg::ReadError);
  }
};

}  // namespace

std::unique_ptr<FormatWalker> NewLhaWalker() { return std::make_unique<LhaWalker>(); }

}  // namespace engine
