// CAB: the cabinet header (with optional reserve and the neighbours' names), the folder
// entries, then the file entries (16 bytes and a zero-terminated name). A cabinet of a set may
// name the next one, in which the walk goes on.
#include <vector>

#include "engine/core/archive_input.h"
#include "engine/core/shared_routines.h"
#include "engine/lister/walk_text.h"
#include "engine/lister/walker.h"

namespace engine {
namespace {

constexpr int64_t kCabHeader = 36;
constexpr int64_t kCabFolder = 8;
constexpr int64_t kCabFileEntry = 16;
constexpr int64_t kCabDataHeader = 8;
constexpr size_t kCabMaxName = 256;

enum : uint16_t { kHasPrevious = 1, kHasNext = 2, kHasReserve = 4 };
// Folder indexes of files that span cabinets.
enum : uint16_t { kContinuedFromPrevious = 0xFFFD, kContinuedToNext = 0xFFFE, kContinuedBoth = 0xFFFF };

class CabWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override {
    L.HeaderSize = kCabFileEntry;
    ReadCabHeader(L, L.ArchiveStart - 1);
  }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    int64_t after = 0;
    const std::string name = ReadTerminatedText(L, L.ArchiveStart - 1 + kCabFileEntry, kCabMaxName, after);
    --filesLeft_;
    const uint16_t folder = Get16(h + 8);
    // A file continued from the previous cabinet was listed there already.
    const bool listedBefore = cabinetsWalked_ > 0 && (folder == kContinuedFromPrevious || folder == kContinuedBoth);
    L.SetEntryName(name);
    if (!listedBefore && L.NameMatches()) {
      const int64_t size = Get32(h);
      L.FileDate = TArcLister::DosToDateTime(SwapWords(Get32(h + 10)));
      L.VersionMadeBy = minorVersion_;
      L.VersionNeeded = majorVersion_;
      L.CRC = 0;
      L.MethodCode = FolderMethod(folder);
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.InternalAttr = L.ExternalAttr = Get16(h + 14);
      // Cabinets keep no packed size per file: the ratio stays as it was.
      L.PackedSize = L.UnpackedSize = size;
      L.ReportEntry(size, size, false);
    }
    if (filesLeft_ > 0) return L.SetNextHeader(after, 0);
    if (nextCabinet_.empty()) return L.EndWalk();
    // The next cabinet's name comes from the archive: only a plain name beside it is looked up.
    L.OpenNextPart(nextCabinet_, nextDisk_.empty() ? "0" : nextDisk_);
    ++cabinetsWalked_;
    ReadCabHeader(L, 0);
  }

  // The file count was not used up: the cabinet was cut short.
  void CheckEnd(TArcLister& L) override {
    if (filesLeft_ > 0) L.Fail(msg::ReadError);
  }

 private:
  // Reads a cabinet's header, folders and first data block header at base; the walk goes on at
  // its first file entry (ArchiveStart), or ends when the cabinet has no files.
  void ReadCabHeader(TArcLister& L, int64_t base) {
    uint8_t c[kCabHeader];
    L.ReadExactAt(base, c, sizeof c);
    if (c[0] != 'M' || c[1] != 'S' || c[2] != 'C' || c[3] != 'F') {
      L.ReportArchiveWarning(L.WalkedFile(), "0", msg::BadFileHeader);
      return L.EndWalk();
    }
    // The cabinet's own size tells a cut copy from a whole one (the walk reads no data).
    if (Get32(c + 8) > L.ArchiveSize - base) L.Fail(msg::ReadError);
    const uint16_t flags = Get16(c + 30);
    minorVersion_ = c[24];
    majorVersion_ = c[25];
    filesLeft_ = Get16(c + 28);
    int64_t pos = base + kCabHeader;
    uint8_t folderReserve = 0;
    if (flags & kHasReserve) {
      uint8_t r[4];
      L.ReadExactAt(pos, r, sizeof r);
      folderReserve = r[2];
      pos += 4 + Get16(r);
    }
    if (flags & kHasPrevious) {
      ReadTerminatedText(L, pos, kCabMaxName, pos);
      ReadTerminatedText(L, pos, kCabMaxName, pos);
    }
    nextCabinet_.clear();
    nextDisk_.clear();
    if (flags & kHasNext) {
      nextCabinet_ = ReadTerminatedText(L, pos, kCabMaxName, pos);
      nextDisk_ = ReadTerminatedText(L, pos, kCabMaxName, pos);
    }
    folderMethods_.clear();
    const uint16_t folderCount = Get16(c + 26);
    for (uint16_t i = 0; i < folderCount; ++i) {
      uint8_t f[kCabFolder];
      if (!L.TryReadAt(pos, f, sizeof f)) return ShortCabinet(L);
      if (i == 0) {
        uint8_t d[kCabDataHeader];
        if (!L.TryReadAt(base + Get32(f), d, sizeof d)) return ShortCabinet(L);
      }
      folderMethods_.push_back(Get16(f + 6));
      pos += kCabFolder + folderReserve;
    }
    if (filesLeft_ == 0) return L.EndWalk();
    L.SetNextHeader(base + Get32(c + 16), 0);
    L.ArchiveStart = L.HeaderPos + 1;
  }

  // A cabinet too short for its folders and first data block: warned about, the walk ends.
  static void ShortCabinet(TArcLister& L) {
    L.ReportArchiveWarning(L.WalkedFile(), "0", msg::ReadError);
    L.EndWalk();
  }

  uint16_t FolderMethod(uint16_t folder) const {
    if (folderMethods_.empty()) return 0;
    if (folder == kContinuedToNext) return folderMethods_.back();
    return folder < folderMethods_.size() ? folderMethods_[folder] : folderMethods_.front();
  }

  std::vector<uint16_t> folderMethods_;
  std::string nextCabinet_, nextDisk_;
  uint8_t minorVersion_ = 0, majorVersion_ = 0;
  int64_t filesLeft_ = 0;
  int cabinetsWalked_ = 0;
};

}  // namespace

std::unique_ptr<FormatWalker> NewCabWalker() { return std::make_unique<CabWalker>(); }

}  // namespace engine
