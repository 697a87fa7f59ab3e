// ZIP: the walk follows the central directory that the end record names.
#include <optional>

#include "engine/lister/walker.h"

namespace engine {

namespace {

constexpr uint32_t kCentralSig = 0x02014B50;
constexpr uint32_t kZip64LocatorSig = 0x07064B50;
constexpr uint32_t kZip64EndSig = 0x06064B50;
constexpr int64_t kCentralSize = 46;
constexpr int64_t kZip64LocatorSize = 20;
constexpr int64_t kZip64EndSize = 56;
constexpr uint32_t kMax32 = 0xFFFFFFFF;

// Where an end record says the central directory is.
struct Directory {
  int64_t start = 0;        // file offset of the first central header
  int64_t endRecords = 0;   // file offset of the first end record (Zip64 or classic)
  uint64_t entries = 0;     // total entries the end record gives
};

class ZipWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override {
    L.HeaderSize = kCentralSize;
    uint8_t rec[22];
    int64_t pos = 0;
    auto accept = [&](const uint8_t* r, int64_t at) { return Locate(L, r, at).has_value(); };
    if (!L.FindEndRecord(rec, pos, accept)) L.Fail(msg::HeaderIdError);
    dir_ = *Locate(L, rec, pos);
    if (uint16_t c = Get16(rec + 20); c != 0) {
      // A comment cut short is a truncated archive, not a shorter comment.
      if (c > L.ArchiveSize - (pos + 22)) L.Fail(msg::ReadError);
      L.HeaderPos = pos + 22;
      L.Archive().Seek(L.HeaderPos);
      L.ReadComment(L.ArchiveComment, c);
    }
    if (dir_.entries == 0 && dir_.start == dir_.endRecords) L.EndWalk();
    L.ArchiveStart = dir_.start + 1;
  }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    const int64_t start = L.ArchiveStart - 1;
    if (Get32(h) != kCentralSig) {
      if (L.EntryCount == 0) L.Fail(msg::BadFileHeader);
      CheckCount(L);
      L.EndWalk();
      return;
    }
    const uint16_t n = Get16(h + 28), e = Get16(h + 30), c = Get16(h + 32);
    const int64_t extraPos = start + kCentralSize + n;
    if (extraPos + e + c > L.ArchiveEnd) L.Fail(msg::ReadError);
    ++walked_;
    L.HeaderPos = start + kCentralSize;
    L.SetEntryName(n > 0 ? L.ReadName(n) : std::string());
    if (L.NameMatches()) {
      const uint16_t flags = Get16(h + 8);
      if (flags > 1) L.DeflateOption = (flags & 6) == 6 ? 6 : (flags & 4) ? 4 : (flags & 2) ? 2 : 0;
      if (c != 0) {
        L.HeaderPos = extraPos + e;
        L.Archive().Seek(L.HeaderPos);
        L.ReadComment(L.FileComment, c);
      }
      uint64_t packed = Get32(h + 20), unpacked = Get32(h + 24);
      if (packed == kMax32 || unpacked == kMax32) ReadZip64Sizes(L, extraPos, e, packed, unpacked);
      L.FileDate = TArcLister::DosToDateTime(Get32(h + 12));
      L.VersionMadeBy = Get16(h + 4);
      L.VersionNeeded = Get16(h + 6);
      L.CRC = Get32(h + 16);
      L.MethodCode = Get16(h + 10);
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.InternalAttr = Get16(h + 36);
      L.ExternalAttr = Get32(h + 38);
      L.ReportEntry(Clamp(packed), Clamp(unpacked));
    }
    L.SetNextHeader(start, static_cast<uint64_t>(kCentralSize) + n + e + c);
  }

  void CheckEnd(TArcLister& L) override {
    // Fewer bytes than a central header are left: they must be the end records.
    if (L.HeaderPos < dir_.endRecords || L.HeaderPos > L.ArchiveEnd) L.Fail(msg::ReadError);
    CheckCount(L);
  }

 private:
  static int64_t Clamp(uint64_t v) { return v > INT64_MAX ? INT64_MAX : static_cast<int64_t>(v); }

  // A directory that ends early was damaged: a partial listing must not pass for a whole one.
  void CheckCount(TArcLister& L) const {
    if (walked_ < dir_.entries && dir_.entries != 0xFFFF) L.Fail(msg::BadFileHeader);
  }

  // Offsets in the records count from the start of the archive inside a self-extracting program
  // when detection found it through the program's string resource.
  static int64_t OffsetBase(const TArcLister& L) {
    return L.SfxArchiveOffset > 0 && L.ArchiveStart == L.SfxArchiveOffset + 1 ? L.SfxArchiveOffset : 0;
  }

  // The central directory that an end record at `at` describes, when it is there.
  static std::optional<Directory> Locate(TArcLister& L, const uint8_t* rec, int64_t at) {
    Directory d;
    d.endRecords = at;
    d.entries = Get16(rec + 10);
    uint64_t size = Get32(rec + 12), offset = Get32(rec + 16);
    const int64_t base = OffsetBase(L);
    if (Get16(rec + 8) == 0xFFFF || d.entries == 0xFFFF || size == kMax32 || offset == kMax32) {
      uint8_t loc[kZip64LocatorSize], end[kZip64EndSize];
      if (at >= kZip64LocatorSize && L.TryReadAt(at - kZip64LocatorSize, loc, sizeof loc) &&
          Get32(loc) == kZip64LocatorSig) {
        uint64_t endPos = Get64(loc + 8);
        if (endPos < static_cast<uint64_t>(L.ArchiveSize) &&
            L.TryReadAt(static_cast<int64_t>(endPos) + base, end, sizeof end) && Get32(end) == kZip64EndSig) {
          d.endRecords = static_cast<int64_t>(endPos) + base;
          d.entries = Get64(end + 32);
          size = Get64(end + 40);
          offset = Get64(end + 48);
        } else {
          return std::nullopt;
        }
      }
    }
    if (d.entries == 0 && size == 0) {
      d.start = d.endRecords;
      return d;
    }
    if (size > static_cast<uint64_t>(d.endRecords) || offset >= static_cast<uint64_t>(L.ArchiveSize)) return std::nullopt;
    // As stored; else directly before the end records (an archive that a program was put in
    // front of without its offsets being adjusted).
    for (int64_t candidate : {static_cast<int64_t>(offset) + base, d.endRecords - static_cast<int64_t>(size)}) {
      uint8_t sig[4];
      if (L.TryReadAt(candidate, sig, 4) && Get32(sig) == kCentralSig) {
        d.start = candidate;
        return d;
      }
    }
    return std::nullopt;
  }

  // Sizes too big for the central header are in the Zip64 extra field, in this order.
  static void ReadZip64Sizes(TArcLister& L, int64_t extraPos, uint16_t extraLen, uint64_t& packed,
                             uint64_t& unpacked) {
    std::vector<uint8_t> extra(extraLen);
    L.ReadExactAt(extraPos, extra.data(), extra.size());
    size_t i = 0;
    while (i + 4 <= extra.size()) {
      const uint16_t id = Get16(&extra[i]), len = Get16(&extra[i + 2]);
      const size_t end = i + 4 + len;
      if (end > extra.size()) break;
      if (id == 0x0001) {
        size_t p = i + 4;
        if (unpacked == kMax32 && p + 8 <= end) unpacked = Get64(&extra[p]), p += 8;
        if (packed == kMax32 && p + 8 <= end) packed = Get64(&extra[p]);
        return;
      }
      i = end;
    }
  }

  Directory dir_;
  uint64_t walked_ = 0;
};

}  // namespace

std::unique_ptr<FormatWalker> NewZipWalker() { return std::make_unique<ZipWalker>(); }

}  // namespace engine
