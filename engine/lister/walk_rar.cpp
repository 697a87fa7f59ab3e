// RAR 1.5 to 4: a 7-byte marker, the main header, then blocks (CRC, type, flags, size, and
// with flag 0x8000 a 32-bit size of data that follows the header). File blocks carry the
// entries; other blocks are stepped over. RAR 5 has another layout and is refused.
#include <cstring>

#include "engine/core/archive_input.h"
#include "engine/lister/walk_text.h"
#include "engine/lister/walker.h"

namespace engine {
namespace {

constexpr int64_t kRarMarker = 7;
constexpr int64_t kRarMainHeader = 13;
constexpr int64_t kRarFileHeader = 32;
constexpr int64_t kRarBlockMinimum = 7;
constexpr int64_t kRarCommentHeader = 13;
// Entries made for unpacking version 2.9 and later come from writers that always end the
// archive with an end block.
constexpr uint8_t kEndBlockVersion = 29;

enum : uint8_t { kMainBlock = 0x73, kFileBlock = 0x74, kCommentBlock = 0x75, kServiceBlock = 0x7A, kEndBlock = 0x7B };
enum : uint16_t {
  kMainEncryptedHeaders = 0x0080,
  kFileComment = 0x0008,
  kFileDictionaryBits = 0x00E0,
  kFileLargeSizes = 0x0100,
  kLongBlock = 0x8000,
};

class RarWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override {
    needsEndBlock_ = false;
    const int64_t base = L.ArchiveStart - 1;
    uint8_t marker[kRarMarker];
    L.ReadExactAt(base, marker, sizeof marker);
    if (std::memcmp(marker, "Rar!\x1a\x07\x01", 7) == 0) L.Fail(msg::UnsupportedVersion);  // RAR 5
    if (std::memcmp(marker, "Rar!\x1a\x07\x00", 7) != 0) L.Fail(msg::HeaderIdError);
    uint8_t main[kRarMainHeader];
    L.ReadExactAt(base + kRarMarker, main, sizeof main);
    const int64_t mainSize = Get16(main + 5);
    if (main[2] != kMainBlock || mainSize < kRarMainHeader) L.Fail(msg::BadFileHeader);
    // With encrypted headers nothing after the main header can be read without the password.
    if (Get16(main + 3) & kMainEncryptedHeaders) L.Fail(msg::PasswordProtected);
    if (mainSize > kRarMainHeader) L.ArchiveComment = "Archive Comment encrypted...";
    L.HeaderSize = kRarFileHeader;
    L.SetNextHeader(base + kRarMarker, static_cast<uint64_t>(mainSize));
    L.ArchiveStart = L.HeaderPos + 1;
  }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    const int64_t start = L.ArchiveStart - 1;
    const uint16_t flags = Get16(h + 3);
    const int64_t headerSize = Get16(h + 5);
    if (headerSize < kRarBlockMinimum) L.Fail(msg::BadFileHeader);
    if (h[2] == kEndBlock) return L.EndWalk();
    if (h[2] == kServiceBlock) needsEndBlock_ = true;
    if (h[2] != kFileBlock) {
      // Service, comment, recovery and other blocks are no entries.
      L.SetNextHeader(start + headerSize, (flags & kLongBlock) ? Get32(h + 7) : 0);
      return;
    }
    if (h[24] >= kEndBlockVersion) needsEndBlock_ = true;
    const uint16_t nameLength = Get16(h + 26);
    const int64_t fixedAndName = kRarFileHeader + (flags & kFileLargeSizes ? 8 : 0) + nameLength;
    if (headerSize < fixedAndName) L.Fail(msg::BadFileHeader);
    uint64_t packed = Get32(h + 7), unpacked = Get32(h + 11);
    if (flags & kFileLargeSizes) {
      uint8_t high[8];
      L.ReadExactAt(start + kRarFileHeader, high, sizeof high);
      packed |= static_cast<uint64_t>(Get32(high)) << 32;
      unpacked |= static_cast<uint64_t>(Get32(high + 4)) << 32;
    }
    const int64_t nameAt = start + fixedAndName - nameLength;
    std::string name(nameLength, '\0');
    L.ReadExactAt(nameAt, name.data(), name.size());
    // A Unicode name follows the plain one after a zero byte.
    L.SetEntryName(TextUpToZero(name));
    // A folder is a file header whose dictionary bits are all set; it is no row.
    if ((flags & kFileDictionaryBits) != kFileDictionaryBits && L.NameMatches()) {
      if ((flags & kFileComment) && headerSize >= fixedAndName + kRarCommentHeader)
        ReadFileComment(L, start + fixedAndName, start + headerSize);
      L.FileDate = TArcLister::DosToDateTime(Get32(h + 20));
      L.VersionMadeBy = h[24];
      L.VersionNeeded = 0;
      L.CRC = Get32(h + 16);
      L.MethodCode = h[25];
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.InternalAttr = 32;
      L.ExternalAttr = Get32(h + 28);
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
      uint8_t b[kRarBlockMinimum + 4] = {};
      if (!L.TryReadAt(pos, b, kRarBlockMinimum)) L.Fail(msg::ReadError);
      if (b[2] == kEndBlock) return;
      const int64_t size = Get16(b + 5);
      if (size < kRarBlockMinimum || b[2] == kFileBlock) L.Fail(msg::ReadError);
      int64_t data = 0;
      if (Get16(b + 3) & kLongBlock) {
        if (size < kRarBlockMinimum + 4 || !L.TryReadAt(pos, b, sizeof b)) L.Fail(msg::ReadError);
        data = Get32(b + 7);
      }
      if (size + data > L.ArchiveEnd - pos) L.Fail(msg::ReadError);
      if (b[2] == kServiceBlock) needsEndBlock_ = true;
      pos += size + data;
    }
    if (needsEndBlock_) L.Fail(msg::ReadError);
  }

 private:
  bool needsEndBlock_ = false;

  // An old-style comment block inside the file header, taken when it is stored.
  static void ReadFileComment(TArcLister& L, int64_t at, int64_t headerEnd) {
    uint8_t c[kRarCommentHeader];
    L.ReadExactAt(at, c, sizeof c);
    const int64_t length = Get16(c + 7);
    if (c[2] != kCommentBlock || c[10] != '0' || at + kRarCommentHeader + length > headerEnd) return;
    std::string text(static_cast<size_t>(length), '\0');
    L.ReadExactAt(at + kRarCommentHeader, text.data(), text.size());
    L.FileComment = text;
  }
};

}  // namespace

std::unique_ptr<FormatWalker> NewRarWalker() { return std::make_unique<RarWalker>(); }

}  // namespace engine
