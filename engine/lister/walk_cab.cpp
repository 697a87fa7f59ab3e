// CAB (records in formats/cab): the file entries of each cabinet; a cabinet of a set may name
// the next one, in which the walk goes on.
#include <vector>

#include "engine/core/archive_input.h"
#include "engine/formats/cab/cab_records.h"
#include "engine/lister/walk_text.h"
#include "engine/lister/walker.h"

namespace engine {
namespace {

class CabWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override {
    L.HeaderSize = kCabFileEntrySize;
    ReadCabHeader(L, L.ArchiveStart - 1);
  }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    int64_t after = 0;
    const std::string name =
        ReadTerminatedText(L, L.ArchiveStart - 1 + static_cast<int64_t>(kCabFileEntrySize), kCabMaxName, after);
    --filesLeft_;
    const CabFileEntry e = ParseCabFileEntry(h);
    // A file continued from the previous cabinet was listed there already.
    const bool listedBefore =
        cabinetsWalked_ > 0 && (e.folder == kCabContinuedFromPrevious || e.folder == kCabContinuedBoth);
    L.SetEntryName(name);
    if (!listedBefore && L.NameMatches()) {
      const int64_t size = e.size;
      L.FileDate = TArcLister::DosToDateTime(e.dosDateTime);
      L.VersionMadeBy = minorVersion_;
      L.VersionNeeded = majorVersion_;
      L.CRC = 0;
      L.MethodCode = FolderMethod(e.folder);
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.InternalAttr = L.ExternalAttr = e.attributes;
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
    uint8_t c[kCabHeaderSize];
    L.ReadExactAt(base, c, sizeof c);
    if (!IsCabSignature(c)) {
      L.ReportArchiveWarning(L.WalkedFile(), "0", msg::BadFileHeader);
      return L.EndWalk();
    }
    const CabHeader cab = ParseCabHeader(c);
    // The cabinet's own size tells a cut copy from a whole one (the walk reads no data).
    if (cab.cabinetSize > L.ArchiveSize - base) L.Fail(msg::ReadError);
    minorVersion_ = cab.minorVersion;
    majorVersion_ = cab.majorVersion;
    filesLeft_ = cab.fileCount;
    int64_t pos = base + static_cast<int64_t>(kCabHeaderSize);
    uint8_t folderReserve = 0;
    if (cab.flags & kCabHasReserve) {
      uint8_t r[kCabReserveSize];
      L.ReadExactAt(pos, r, sizeof r);
      const CabReserve reserve = ParseCabReserve(r);
      folderReserve = reserve.folder;
      pos += static_cast<int64_t>(kCabReserveSize) + reserve.header;
    }
    if (cab.flags & kCabHasPrevious) {
      ReadTerminatedText(L, pos, kCabMaxName, pos);
      ReadTerminatedText(L, pos, kCabMaxName, pos);
    }
    nextCabinet_.clear();
    nextDisk_.clear();
    if (cab.flags & kCabHasNext) {
      nextCabinet_ = ReadTerminatedText(L, pos, kCabMaxName, pos);
      nextDisk_ = ReadTerminatedText(L, pos, kCabMaxName, pos);
    }
    folderMethods_.clear();
    for (uint16_t i = 0; i < cab.folderCount; ++i) {
      uint8_t f[kCabFolderSize];
      if (!L.TryReadAt(pos, f, sizeof f)) return ShortCabinet(L);
      const CabFolder folder = ParseCabFolder(f);
      if (i == 0) {
        uint8_t d[kCabDataHeaderSize];
        if (!L.TryReadAt(base + folder.firstDataAt, d, sizeof d)) return ShortCabinet(L);
      }
      folderMethods_.push_back(folder.method);
      pos += static_cast<int64_t>(kCabFolderSize) + folderReserve;
    }
    if (filesLeft_ == 0) return L.EndWalk();
    L.SetNextHeader(base + cab.firstFileAt, 0);
    L.ArchiveStart = L.HeaderPos + 1;
  }

  // A cabinet too short for its folders and first data block: warned about, the walk ends.
  static void ShortCabinet(TArcLister& L) {
    L.ReportArchiveWarning(L.WalkedFile(), "0", msg::ReadError);
    L.EndWalk();
  }

  uint16_t FolderMethod(uint16_t folder) const {
    if (folderMethods_.empty()) return 0;
    if (folder == kCabContinuedToNext) return folderMethods_.back();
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
