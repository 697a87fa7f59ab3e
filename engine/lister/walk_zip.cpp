// ZIP: the walk follows the central directory that the end record names.
#include <cstring>
#include <vector>

#include "engine/lister/walker.h"
#include "engine/formats/zip/zip_directory.h"

namespace engine {

namespace {

class ZipWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override {
    L.HeaderSize = kZipCentralHeaderSize;
    if (FindZipDirectory(L.Archive(), ZipOffsetBase(L.SfxArchiveOffset, L.ArchiveStart), dir_) !=
        ZipDirectoryFind::Found)
      L.Fail(msg::HeaderIdError);
    const ZipEndRecord& end = dir_.end;
    if (end.commentLength != 0) {
      // A comment cut short is a truncated archive, not a shorter comment.
      if (end.CommentCut(L.ArchiveSize)) L.Fail(msg::ReadError);
      L.HeaderPos = end.position + static_cast<int64_t>(kZipEndRecordSize);
      L.Archive().Seek(L.HeaderPos);
      L.ReadComment(L.ArchiveComment, end.commentLength);
    }
    if (dir_.entries == 0 && dir_.start == dir_.endRecords) L.EndWalk();
    L.ArchiveStart = dir_.start + 1;
  }

  void ParseEntryHeader(TArcLister& L, const uint8_t* bytes) override {
    const int64_t start = L.ArchiveStart - 1;
    uint8_t fixed[kZipCentralHeaderSize];
    std::memcpy(fixed, bytes, sizeof fixed);
    const ZipCentralHeader h = ParseZipCentralHeader(fixed);
    if (!h.SignatureValid()) {
      // No record walked yet means no directory; records that did not match FileSpec count.
      if (walked_ == 0) L.Fail(msg::BadFileHeader);
      CheckCount(L);
      L.EndWalk();
      return;
    }
    const int64_t extraPos = start + static_cast<int64_t>(kZipCentralHeaderSize) + h.nameLength;
    if (extraPos + h.extraLength + h.commentLength > L.ArchiveEnd) L.Fail(msg::ReadError);
    ++walked_;
    L.HeaderPos = start + static_cast<int64_t>(kZipCentralHeaderSize);
    L.SetEntryName(h.nameLength > 0 ? L.ReadName(h.nameLength) : std::string(), ZipNamePage(h.versionMadeBy, h.flags));
    if (L.NameMatches()) {
      if (h.flags > 1) L.DeflateOption = (h.flags & 6) == 6 ? 6 : (h.flags & 4) ? 4 : (h.flags & 2) ? 2 : 0;
      if (h.commentLength != 0) {
        L.HeaderPos = extraPos + h.extraLength;
        L.Archive().Seek(L.HeaderPos);
        L.ReadComment(L.FileComment, h.commentLength);
      }
      std::vector<uint8_t> extra;
      if (h.NeedsZip64()) {
        extra.resize(h.extraLength);
        L.ReadExactAt(extraPos, extra.data(), extra.size());
      }
      const ZipEntrySizes sizes = ZipCentralSizes(h, extra.data(), extra.size());
      L.FileDate = TArcLister::DosToDateTime(h.DosDateTime());
      L.VersionMadeBy = h.versionMadeBy;
      L.VersionNeeded = h.versionNeeded;
      L.CRC = h.crc32;
      L.MethodCode = h.method;
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.InternalAttr = h.internalAttributes;
      L.ExternalAttr = h.externalAttributes;
      L.ReportEntry(Clamp(sizes.packed), Clamp(sizes.unpacked));
    }
    L.SetNextHeader(start, h.RecordLength());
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

  ZipDirectory dir_;
  uint64_t walked_ = 0;
};

}  // namespace

std::unique_ptr<FormatWalker> NewZipWalker() { return std::make_unique<ZipWalker>(); }

}  // namespace engine
