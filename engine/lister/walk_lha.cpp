// LHA levels 0 and 1: a 22-byte fixed part, the name, the CRC-16 and (level 1) the OS id and
// a chain of extended headers, then the packed data; a header size byte of 0 ends the archive.
#include "engine/core/archive_input.h"
#include "engine/lister/walk_text.h"
#include "engine/lister/walker.h"

namespace engine {
namespace {

constexpr int64_t kLhaFixedPart = 22;
// Header size counted from offset 2: level 0 up to the CRC, level 1 up to the first
// extended-header size.
constexpr int64_t kLevel0Minimum = 22;
constexpr int64_t kLevel1Minimum = 25;

enum : uint8_t { kExtName = 0x01, kExtFolder = 0x02 };

// Folder of a folder extended header: 0xFF separates the parts.
std::string ConvertFFSeparators(std::string folder) {
  for (char& c : folder)
    if (static_cast<uint8_t>(c) == 0xFF) c = '\\';
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

class LhaWalker : public FormatWalker {
 public:
  void ReadFirstHeader(TArcLister& L) override { L.HeaderSize = kLhaFixedPart; }

  void ParseEntryHeader(TArcLister& L, const uint8_t* h) override {
    const int64_t start = L.ArchiveStart - 1;
    if (h[0] == 0) return L.EndWalk();
    const int level = h[20] & 0x7F;  // bit 7 marks scrambled data
    // Level 2 and 3 headers have another layout: refuse them rather than list garbage.
    if (level > 1) L.Fail(msg::UnsupportedVersion);
    const int64_t headerSize = h[0];
    const uint8_t nameLength = h[21];
    if (headerSize < (level == 1 ? kLevel1Minimum : kLevel0Minimum) + nameLength) L.Fail(msg::BadFileHeader);

    std::string name(nameLength, '\0');
    L.ReadExactAt(start + kLhaFixedPart, name.data(), name.size());
    name = TextUpToZero(name);
    uint8_t crc[2];
    L.ReadExactAt(start + kLhaFixedPart + nameLength, crc, 2);

    const int64_t dataArea = start + 2 + headerSize;  // extended headers (level 1), then data
    uint64_t packed = Get32(h + 7);
    if (level == 1) {
      uint8_t first[2];
      L.ReadExactAt(dataArea - 2, first, 2);
      const uint64_t extended = ReadExtendedHeaders(L, dataArea, Get16(first), packed, name);
      // The stored packed size counts the extended headers; the entry's data is the rest.
      packed -= extended;
    }
    L.SetEntryName(name);
    if (L.NameMatches()) {
      L.FileDate = TArcLister::DosToDateTime(Get32(h + 15));
      L.VersionMadeBy = L.VersionNeeded = 0;
      L.CRC = Get16(crc);
      L.MethodCode = h[5];
      L.MethodName = L.GetMethodName(L.MethodCode);
      L.InternalAttr = 32;
      L.ExternalAttr = Get16(h + 19);
      L.ReportEntry(static_cast<int64_t>(packed), Get32(h + 11));
    }
    L.SetNextHeader(dataArea, Get32(h + 7));
  }

  // Without the end byte the archive may still end at an entry's end; anything else after the
  // last entry means it was cut short.
  void CheckEnd(TArcLister& L) override {
    if (L.HeaderPos == L.ArchiveEnd) return;
    uint8_t endByte = 0xFF;
    if (!L.TryReadAt(L.HeaderPos, &endByte, 1) || endByte != 0) L.Fail(msg::ReadError);
  }

 private:
  // Follows the level-1 chain from pos, whose first size is `size`; the headers lie inside the
  // stored packed size. Returns the bytes they take. Applies name and folder headers to name.
  static uint64_t ReadExtendedHeaders(TArcLister& L, int64_t pos, uint16_t size, uint64_t packed,
                                      std::string& name) {
    uint64_t taken = 0;
    std::string folder;
    while (size != 0) {
      // Each header holds its type and the next size; the chain cannot leave the entry.
      if (size < 3 || taken + size > packed) L.Fail(msg::BadFileHeader);
      std::string ext(size, '\0');
      L.ReadExactAt(pos, ext.data(), ext.size());
      const std::string data = ext.substr(1, size - 3);
      if (static_cast<uint8_t>(ext[0]) == kExtName) name = TextUpToZero(data);
      if (static_cast<uint8_t>(ext[0]) == kExtFolder) folder = ConvertFFSeparators(TextUpToZero(data));
      taken += size;
      pos += size;
      size = Get16(reinterpret_cast<const uint8_t*>(ext.data()) + size - 2);
    }
    name = folder + name;
    return taken;
  }
};

}  // namespace

std::unique_ptr<FormatWalker> NewLhaWalker() { return std::make_unique<LhaWalker>(); }

}  // namespace engine
