// RAR 1.5 to 4 (records in formats/rar): file blocks carry the entries; other blocks are
// stepped over. RAR 5 has another layout and is refused.
#include "engine/core/archive_input.h"
#include "engine/formats/rar/rar_records.h"
#include "engine/core/shared_routines.h"
#include "engine/lister/walk_text.h"
#include "engine/lister/walker.h"

namespace engine {
namespace {

class RarWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override {
    needsEndBlock_ = false;
    const int64_t base = L.ArchiveStart - 1;
    uint8_t marker[kRarMarkerSize];
    L.ReadExactAt(base, marker, sizeof marker);
    const RarMarker kind = ClassifyRarMarker(marker);
    if (kind == RarMarker::Rar5) L.Fail(msg::UnsupportedVersion);
    if (kind != RarMarker::Rar4) L.Fail(msg::HeaderIdError);
    uint8_t bytes[kRarMainHeaderSize];
    L.ReadExactAt(base + kRarMarkerSize, bytes, sizeof bytes);
    const RarBlock main = ParseRarBlock(bytes);
    if (main.type != kRarMainBlock || main.size < kRarMainHeaderSize) L.Fail(msg::BadFileHeader);
    // With encrypted headers nothing after the main header can be read without the password.
    if (main.flags & kRarMainEncryptedHeaders) L.Fail(msg::PasswordProtected);
    if (main.size > kRarMainHeaderSize) L.ArchiveComment = "Archive Comment encrypted...";
    L.HeaderSize = kRarFileHeaderSize;
    L.SetNextHeader(base + kRarMarkerSize, main.size);
    L.ArchiveStart = L.HeaderPos + 1;
  }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    const int64_t start = L.ArchiveStart - 1;
    const RarBlock block = ParseRarBlock(h);
    const int64_t headerSize = block.size;
    if (block.size < kRarBlockMinimum) L.Fail(msg::BadFileHeader);
    if (block.type == kRarEndBlock) return L.EndWalk();
    if (block.type == kRarServiceBlock) needsEndBlock_ = true;
    if (block.type != kRarFileBlock) {
      // Service, comment, recovery and other blocks are no entries.
      L.SetNextHeader(start + headerSize, RarBlockDataSize(block, h));
      return;
    }
    const RarFileHeader f = ParseRarFileHeader(h);
    if (f.unpackVersion >= kRarEndBlockVersion) needsEndBlock_ = true;
    const int64_t fixedAndName = static_cast<int64_t>(f.FixedAndNameLength());
    if (headerSize < fixedAndName) L.Fail(msg::BadFileHeader);
    uint64_t packed = f.packed, unpacked = f.unpacked;
    if (f.LargeSizes()) {
      uint8_t high[8];
      L.ReadExactAt(start + kRarFileHeaderSize, high, sizeof high);
      packed |= static_cast<uint64_t>(Get32(high)) << 32;
      unpacked |= static_cast<uint64_t>(Get32(high + 4)) << 32;
    }
    const int64_t nameAt = start + fixedAndName - f.nameLength;
    std::string name(f.nameLength, '\0');
    L.ReadExactAt(nameAt, name.data(), name.size());
    // A Unicode name follows the plain one after a zero byte.
    L.SetEntryName(UpToZero(name));
    // A folder is no row.
    if (!f.IsFolder() && L.NameMatches()) {
      if (f.HasComment() && headerSize >= fixedAndName + static_cast<int64_t>(kRarCommentHeaderSize))
        ReadFileComment(L, start + fixedAndName, start + headerSize);
      L.FileDate = TArcLister::DosToDateTime(f.dosDateTime);
      L.VersionMadeBy = f.unpackVersion;
      L.VersionNeeded = 0;
      L.CRC = f.crc;
      L.MethodCode = f.method;
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.InternalAttr = 32;
      L.ExternalAttr = f.attributes;
      L.ReportEntry(static_cast<int64_t>(packed), static_cast<int64_t>(unpacked));
    }
    L.SetNextHeader(start + headerSize, packed);
  }

  // Archives before RAR 3 end without an end block; newer ones (service blocks, entries for
  // version 2.9 and later) always have one, so without it they were cut. What remains after
  // the last file must be whole blocks shorter than a file header (the end block, small
  // service blocks).
  void CheckEnd(TArcLister& L) override {
    int64_t pos = L.HeaderPos;
    while (pos < L.ArchiveEnd) {
      uint8_t b[kRarLongBlockMinimum] = {};
      if (!L.TryReadAt(pos, b, kRarBlockMinimum)) L.Fail(msg::ReadError);
      const RarBlock block = ParseRarBlock(b);
      if (block.type == kRarEndBlock) return;
      const int64_t size = block.size;
      if (block.size < kRarBlockMinimum || block.type == kRarFileBlock) L.Fail(msg::ReadError);
      int64_t data = 0;
      if (block.Long()) {
        if (block.size < kRarLongBlockMinimum || !L.TryReadAt(pos, b, sizeof b)) L.Fail(msg::ReadError);
        data = RarBlockDataSize(block, b);
      }
      if (size + data > L.ArchiveEnd - pos) L.Fail(msg::ReadError);
      if (block.type == kRarServiceBlock) needsEndBlock_ = true;
      pos += size + data;
    }
    if (needsEndBlock_) L.Fail(msg::ReadError);
  }

 private:
  bool needsEndBlock_ = false;

  // An old-style comment block inside the file header, taken when it is stored.
  static void ReadFileComment(TArcLister& L, int64_t at, int64_t headerEnd) {
    uint8_t c[kRarCommentHeaderSize];
    L.ReadExactAt(at, c, sizeof c);
    const int32_t length = StoredRarCommentLength(c);
    if (length < 0 || at + static_cast<int64_t>(kRarCommentHeaderSize) + length > headerEnd) return;
    std::string text(static_cast<size_t>(length), '\0');
    L.ReadExactAt(at + kRarCommentHeaderSize, text.data(), text.size());
    L.FileComment = text;
  }
};

}  // namespace

std::unique_ptr<FormatWalker> NewRarWalker() { return std::make_unique<RarWalker>(); }

}  // namespace engine
