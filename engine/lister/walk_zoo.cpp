// ZOO: an archive header naming the first directory entry; each directory entry names the
// next one, and an entry whose next position is 0 ends the chain.
#include <set>

#include "engine/core/archive_input.h"
#include "engine/core/shared_routines.h"
#include "engine/formats/zoo/zoo_records.h"
#include "engine/lister/walk_text.h"
#include "engine/lister/walker.h"

namespace engine {
namespace {

class ZooWalker : public FormatWalker {
 public:
  // Entries chain by stored offsets; visited_ keeps the walk from going round.
  bool StepsForwardOnly() const override { return false; }

  void ReadFirstHeader(TArcLister& L) override {
    const int64_t base = L.ArchiveStart - 1;
    uint8_t a[kZooArchiveHeader] = {};
    L.ReadExactAt(base, a, kZooOldArchiveHeader);
    const uint32_t start = Get32(a + 24);
    if (Get32(a + 20) != kZooTag || static_cast<uint32_t>(start + Get32(a + 28)) != 0) L.Fail(msg::BadFileHeader);
    // Type 1 headers and later name the archive comment.
    if (L.TryReadAt(base, a, kZooArchiveHeader) && a[34] >= 1)
      ReadText(L, Get32(a + 35), Get16(a + 39), L.ArchiveComment);
    L.HeaderSize = kZooEntry;
    Visit(L, start);
    L.SetNextHeader(start, 0);
    L.ArchiveStart = L.HeaderPos + 1;
  }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    const int64_t at = L.ArchiveStart - 1;
    if (Get32(h) != kZooTag) L.Fail(msg::BadFileHeader);
    const uint32_t next = Get32(h + 6);
    if (next == 0) return EndOfChain(L, at, h);
    if (h[30] == 0) ReportEntry(L, at);  // deleted entries stay in the chain unlisted
    Visit(L, next);
    L.SetNextHeader(next, 0);
  }

  // The chain must reach its end entry; an old-style end entry may be shorter than the fixed part.
  void CheckEnd(TArcLister& L) override {
    uint8_t e[kZooVariablePart] = {};
    if (!L.TryReadAt(L.HeaderPos, e, kZooShortEntry) || Get32(e) != kZooTag || Get32(e + 6) != 0) L.Fail(msg::ReadError);
    if (e[4] == 2) L.ReadExactAt(L.HeaderPos, e, sizeof e);
    EndOfChain(L, L.HeaderPos, e);
  }

 private:
  // The end entry must be whole, else the archive was cut short. e holds at least its first
  // 56 bytes for type 2, 51 otherwise.
  static void EndOfChain(TArcLister& L, int64_t at, const uint8_t* e) {
    const int64_t length = e[4] == 2 ? kZooVariablePart + Get16(e + 51) : kZooShortEntry;
    if (length > L.ArchiveSize - at) L.Fail(msg::ReadError);
    L.EndWalk();
  }

  void Visit(TArcLister& L, uint32_t pos) {
    if (!visited_.insert(pos).second) L.Fail(msg::BadFileHeader);
  }

  static void ReadText(TArcLister& L, uint32_t pos, uint16_t length, std::optional<std::string>& text) {
    if (length == 0) return;
    std::string bytes(length, '\0');
    L.ReadExactAt(pos, bytes.data(), bytes.size());
    text = UpToZero(bytes);
  }

  static void ReportEntry(TArcLister& L, int64_t at) {
    ZooDirEntry e;
    if (!ReadZooEntry(L.Archive(), at, e)) L.Fail(msg::ReadError);
    L.SetEntryName(JoinStoredPath(e.folder, e.Name()));
    if (!L.NameMatches()) return;
    ReadText(L, e.commentPos, e.commentLength, L.FileComment);
    L.FileDate = TArcLister::DosToDateTime(e.dosDateTime);
    L.VersionMadeBy = e.versionMadeBy;
    L.VersionNeeded = e.versionNeeded;
    L.CRC = e.crc;
    L.MethodCode = e.method;
    L.MethodName = L.GetMethodName(L.MethodCode);
    L.ReportEntry(e.packed, e.original);
  }

  std::set<uint32_t> visited_;
};

}  // namespace

std::unique_ptr<FormatWalker> NewZooWalker() { return std::make_unique<ZooWalker>(); }

}  // namespace engine
