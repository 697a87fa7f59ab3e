// HA (records in formats/ha): a counted chain of entries with no end mark.
#include "engine/core/archive_input.h"
#include "engine/core/date_time.h"
#include "engine/formats/ha/ha_records.h"
#include "engine/lister/walk_text.h"
#include "engine/lister/walker.h"

namespace engine {
namespace {

class HaWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override {
    L.HeaderSize = kHaFixedPart;
    uint8_t count[2];
    L.ReadExactAt(kHaCountAt, count, sizeof count);
    declared_ = Get16(count);
    walked_ = 0;
    L.ArchiveStart = kHaFirstEntryAt;
  }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    const int64_t start = L.ArchiveStart - 1;
    ++walked_;
    const HaEntryHeader e = ParseHaEntryHeader(h);
    int64_t pos = 0;
    std::string folder = ReadTerminatedText(L, start + static_cast<int64_t>(kHaFixedPart), kHaMaxText, pos);
    const std::string name = ReadTerminatedText(L, pos, kHaMaxText, pos);
    for (char& c : folder)
      if (static_cast<uint8_t>(c) == kHaFolderSeparator) c = '\\';
    L.SetEntryName(JoinStoredPath(folder, name));
    uint8_t machineInfoLength = 0;
    L.ReadExactAt(pos, &machineInfoLength, 1);
    // Folder entries are no rows: the files below them carry their folder.
    if (!e.IsFolder() && L.NameMatches()) {
      L.MethodCode = e.method;
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.VersionMadeBy = L.VersionNeeded = e.version;
      L.FileDate = UnixToDateTime(e.unixTime);
      L.CRC = e.crc;
      L.InternalAttr = L.ExternalAttr = 32;
      L.ReportEntry(e.packed, e.original);
    }
    // The data follows the machine-specific block; the next fixed part starts one byte before
    // the next type byte.
    L.SetNextHeader(pos + machineInfoLength, e.packed);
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
