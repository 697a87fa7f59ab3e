// HA: "HA", a 16-bit entry count, then per entry a 17-byte header (type, packed and original
// size, CRC-32, Unix time), the folder and the name (zero-terminated), the machine-specific
// block (a length byte and that many bytes) and the packed data. No end mark.
#include "engine/core/archive_input.h"
#include "engine/core/date_time.h"
#include "engine/lister/walk_text.h"
#include "engine/lister/walker.h"

namespace engine {
namespace {

// The fixed part is read from one byte before the type byte, so the fields sit at the offsets
// the other readers of this header use.
constexpr int64_t kHaFixedPart = 18;
constexpr size_t kHaMaxText = 255;
constexpr uint8_t kHaDirMethod = 14;

class HaWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override {
    L.HeaderSize = kHaFixedPart;
    uint8_t count[2];
    L.ReadExactAt(2, count, sizeof count);
    declared_ = Get16(count);
    walked_ = 0;
    L.ArchiveStart = 4;
  }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    const int64_t start = L.ArchiveStart - 1;
    ++walked_;
    int64_t pos = 0;
    std::string folder = ReadTerminatedText(L, start + kHaFixedPart, kHaMaxText, pos);
    const std::string name = ReadTerminatedText(L, pos, kHaMaxText, pos);
    // HA separates folders with 0xFF.
    for (char& c : folder)
      if (static_cast<uint8_t>(c) == 0xFF) c = '\\';
    L.SetEntryName(JoinStoredPath(folder, name));
    uint8_t machineInfoLength = 0;
    L.ReadExactAt(pos, &machineInfoLength, 1);
    const int64_t packed = Get32(h + 2), unpacked = Get32(h + 6);
    // Folder entries ("Dir") are no rows: the files below them carry their folder.
    const bool folderEntry = (h[1] & 0x0F) == kHaDirMethod;
    if (!folderEntry && L.NameMatches()) {
      L.MethodCode = h[1] & 0x0F;
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.VersionMadeBy = L.VersionNeeded = h[1] >> 4;
      L.FileDate = UnixToDateTime(Get32(h + 14));
      L.CRC = Get32(h + 10);
      L.InternalAttr = L.ExternalAttr = 32;
      L.ReportEntry(packed, unpacked);
    }
    // The data follows the machine-specific block; the next fixed part starts one byte before
    // the next type byte.
    L.SetNextHeader(pos + machineInfoLength, static_cast<uint64_t>(packed));
  }

  // The last entry's data must end the file, and the entries walked must be as many as the
  // archive's count says: an archive cut between two entries has no other mark.
  void CheckEnd(TArcLister& L) override {
    if (L.HeaderPos != L.ArchiveEnd - 1 || walked_ != declared_) L.Fail(msg::ReadError);
  }

 private:
  unsigned declared_ = 0, walked_ = 0;
};

}  // namespace

std::unique_ptr<FormatWalker> NewHaWalker() { return std::make_unique<HaWalker>(); }

}  // namespace engine
