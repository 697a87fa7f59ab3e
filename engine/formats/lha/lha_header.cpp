#include "engine/formats/lha/lha_header.h"

#include <algorithm>
#include <vector>

#include "engine/core/shared_routines.h"

namespace engine {

namespace {

// Header size counted from offset 2: level 0 up to the CRC, level 1 up to the first
// extended-header size.
constexpr unsigned kLevel0Minimum = 22;
constexpr unsigned kLevel1Minimum = 25;
// Level 2: the fixed part up to the first extended-header size, which is all counted in the
// header's own 16-bit size.
constexpr unsigned kLevel2Fixed = 26;

enum : uint8_t { kExtName = 0x01, kExtFolder = 0x02, kExtAttribute = 0x40 };

// The byte at 0 of a level-2 header is the low byte of its size and may be 0; it ends the
// archive only when the bytes after it are no level-2 header.
bool Level2Header(const uint8_t* f) { return f[20] == 2 && f[2] == '-' && f[6] == '-'; }

// Level 2: the whole header, extended headers included, lies within its 16-bit size; the data
// follows it and the packed size counts the data alone.
LhaRead ReadLevel2(ByteSource& src, int64_t pos, const uint8_t* f, LhaHeader& h) {
  const unsigned total = Get16(f);
  h.unixTime = Get32(f + 15);
  h.dosDateTime = 0;
  h.headerSize = total >= 2 ? total - 2 : 0;
  h.dataPos = pos + total;
  h.next = h.dataPos + int64_t{h.packedField};
  // Smaller than its own fixed part: the sizes cannot say where the next header lies (a size
  // of 0 would name this one again).
  if (total < kLevel2Fixed) return LhaRead::Damaged;
  // Bytes 21 and 22 hold the CRC, 23 the OS id, 24 and 25 the first extended header's size.
  uint8_t tail[kLevel2Fixed - kLhaFixedPart];
  if (!src.ReadExact(pos + kLhaFixedPart, tail, sizeof tail)) return LhaRead::Truncated;
  h.crc = static_cast<uint16_t>(f[21] | tail[0] << 8);
  h.osId = tail[1];
  uint32_t size = Get16(tail + 2);
  int64_t at = pos + kLevel2Fixed;
  const int64_t end = pos + total;
  std::string name, folder;
  std::vector<char> ext;
  while (size != 0) {
    if (size < 3 || at + size > end) return LhaRead::BadHeader;
    ext.resize(size);
    if (!src.ReadExact(at, ext.data(), size)) return LhaRead::Truncated;
    const uint8_t type = static_cast<uint8_t>(ext[0]);
    const std::string data(ext.data() + 1, size - 3);
    if (type == kExtName) name = UpToZero(data);
    if (type == kExtFolder) folder = ConvertFFSeparators(UpToZero(data));
    if (type == kExtAttribute && !data.empty()) h.attribute = static_cast<uint8_t>(data[0]);
    at += size;
    size = Get16(reinterpret_cast<const uint8_t*>(ext.data()) + size - 2);
  }
  h.name = folder + name;
  return LhaRead::Ok;
}

}  // namespace

char LhaHeader::MethodDigit() const {
  if (method.size() != 5 || method[0] != '-' || method[1] != 'l' || method[2] != 'h' || method[4] != '-') return 0;
  return method[3];
}

NameCodePage LhaHeader::NamePage() const { return LhaNamePage(level, osId); }

NameCodePage LhaNamePage(int level, uint8_t osId) {
  // Level 0 names no system: the DOS archivers wrote it. jlha writes the id 0.
  if (level == 0) return NameCodePage::Cp437;
  switch (osId) {
    case 'M': case 'w': case 'W': case '2': return NameCodePage::Cp437;  // MS-DOS, Windows, OS/2
    default: return NameCodePage::Latin1;
  }
}

std::string ConvertFFSeparators(std::string folder) {
  for (char& c : folder)
    if (static_cast<uint8_t>(c) == 0xFF) c = '\\';
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

LhaRead ReadLhaHeader(ByteSource& src, int64_t pos, LhaHeader& h) {
  h = LhaHeader{};
  h.start = pos;
  uint8_t f[kLhaFixedPart];
  if (!src.ReadExact(pos, f, sizeof f)) {
    // The file may end at an entry's end or at its end byte; a part of a header is a cut.
    uint8_t first = 1;
    if (pos >= src.Size() || (src.ReadExact(pos, &first, 1) && first == 0)) return LhaRead::End;
    return LhaRead::Truncated;
  }
  if (f[0] == 0 && !Level2Header(f)) return LhaRead::End;
  h.headerSize = f[0];
  h.method.assign(reinterpret_cast<const char*>(f + 2), 5);
  h.packedField = Get32(f + 7);
  h.packed = h.packedField;
  h.original = Get32(f + 11);
  h.dosDateTime = Get32(f + 15);
  h.attribute = f[19];
  h.level = f[20] & 0x7F;
  h.scrambled = (f[20] & 0x80) != 0;
  // Every later step moves forward from here, whatever the sizes say.
  h.next = pos + 2 + h.headerSize + int64_t{h.packedField};
  h.dataPos = pos + 2 + h.headerSize;
  if (h.level == 2) return ReadLevel2(src, pos, f, h);
  if (h.level > 2) return LhaRead::Unsupported;
  const unsigned nameLength = f[21];
  if (h.headerSize < (h.level == 1 ? kLevel1Minimum : kLevel0Minimum) + nameLength) return LhaRead::BadHeader;

  // The header's own bytes (size byte 0 counts them from offset 2): the name, the CRC and at
  // level 1 the OS id and the first extended-header size at their end.
  std::vector<uint8_t> counted(h.headerSize);
  if (!src.ReadExact(pos + 2, counted.data(), counted.size())) {
    const unsigned have = static_cast<unsigned>(std::max<int64_t>(0, src.Size() - pos - kLhaFixedPart));
    if (have >= nameLength + 2u) {
      uint8_t rest[257];
      src.ReadExact(pos + kLhaFixedPart, rest, nameLength + 2u);
      h.name = UpToZero(std::string(reinterpret_cast<const char*>(rest), nameLength));
    }
    return LhaRead::Truncated;
  }
  unsigned sum = 0;
  for (uint8_t b : counted) sum += b;
  h.storedSum = f[1];
  h.computedSum = static_cast<uint8_t>(sum);
  const uint8_t* afterFixed = counted.data() + (kLhaFixedPart - 2);
  h.name = UpToZero(std::string(reinterpret_cast<const char*>(afterFixed), nameLength));
  h.crc = Get16(afterFixed + nameLength);
  if (h.level == 0) return LhaRead::Ok;
  h.osId = counted[counted.size() - 3];

  // Level 1: the chain of extended headers sits inside the stored packed size; its first size
  // ends the header's counted bytes.
  uint32_t size = Get16(counted.data() + counted.size() - 2);
  int64_t at = h.dataPos;
  uint64_t taken = 0;
  std::string folder;
  std::vector<char> ext;
  while (size != 0) {
    // Each header holds its type and the next size; the chain cannot leave the entry.
    if (size < 3 || taken + size > h.packedField) return LhaRead::BadHeader;
    ext.resize(size);
    if (!src.ReadExact(at, ext.data(), size)) return LhaRead::Truncated;
    const std::string data(ext.data() + 1, size - 3);
    const auto type = static_cast<uint8_t>(ext[0]);
    if (type == kExtName) h.name = UpToZero(data);
    if (type == kExtFolder) folder = ConvertFFSeparators(UpToZero(data));
    if (type == kExtAttribute && data.size() >= 2) h.extendedAttribute = static_cast<uint8_t>(data[0]);
    taken += size;
    at += size;
    size = Get16(reinterpret_cast<const uint8_t*>(ext.data()) + size - 2);
  }
  h.name = folder + h.name;
  h.packed = h.packedField - taken;
  h.dataPos = at;
  return LhaRead::Ok;
}

}  // namespace engine
