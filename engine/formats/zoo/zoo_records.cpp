/*
 * Reads the ZOO archive header and directory entries through ByteSource::ReadExact. Each entry's
 * fixed part is parsed, and type-2 entries then get their long name and folder.
 */
#include "engine/formats/zoo/zoo_records.h"

namespace engine {

namespace {
// Keeps the n bytes up to the first zero. With no zero, find returns npos and all n bytes stay.
std::string UpToZero(const char* p, size_t n) {
  std::string s(p, n);
  return s.substr(0, s.find('\0'));
}
}  // namespace

bool ReadZooArchiveHeader(ByteSource& src, int64_t base, uint32_t& start, bool& cut) {
  uint8_t a[kZooOldArchiveHeader];
  cut = !src.ReadExact(base, a, sizeof a);
  if (cut) return false;
  start = Get32(a + 24);
  // The first entry's position sits at offset 24 and its negation at offset 28. Their 32-bit sum
  // must wrap to 0; for example, 42 plus 0xFFFFFFD6 gives 0. start is set even when the check
  // fails.
  return static_cast<uint32_t>(start + Get32(a + 28)) == 0;
}

void ParseZooEntry(const uint8_t* h, int64_t pos, ZooDirEntry& e) {
  e = ZooDirEntry{};
  e.pos = pos;
  e.tag = Get32(h);
  e.type = h[4];
  e.method = h[5];
  e.next = Get32(h + 6);
  e.dataPos = Get32(h + 10);
  e.dosDateTime = static_cast<uint32_t>(Get16(h + 14)) << 16 | Get16(h + 16);
  e.crc = Get16(h + 18);
  e.original = Get32(h + 20);
  e.packed = Get32(h + 24);
  e.versionMadeBy = h[28];
  e.versionNeeded = h[29];
  e.deleted = h[30] != 0;
  e.commentPos = Get32(h + 32);
  e.commentLength = Get16(h + 36);
  e.shortName = UpToZero(reinterpret_cast<const char*>(h + 38), 13);
}

bool ReadZooEntry(ByteSource& src, int64_t pos, ZooDirEntry& e) {
  // Zero-filled, so a short entry parses zeros for bytes 51 to 57.
  uint8_t h[kZooEntry] = {};
  if (!src.ReadExact(pos, h, kZooShortEntry)) return false;
  // A type-2 entry is read again at its full 58 bytes. If that read fails, the entry is treated as
  // one without names.
  const bool typed2 = h[4] == 2 && src.ReadExact(pos, h, kZooEntry);
  ParseZooEntry(h, pos, e);
  // Type-2 entries may carry a long name and a folder after the fixed part.
  if (typed2) {
    const uint8_t longLength = h[56], folderLength = h[57];
    // The 16-bit variable-part length at offset 51 must cover the two length bytes plus both
    // names; otherwise the names are ignored. Example: long name 10 and folder 5 need at least 17.
    // The long name is then read at pos+58 and the folder at pos+68.
    if (Get16(h + 51) >= 2 + longLength + folderLength) {
      std::string longName(longLength, '\0'), folder(folderLength, '\0');
      if (!src.ReadExact(pos + kZooVariablePart + 2, longName.data(), longName.size()) ||
          !src.ReadExact(pos + kZooVariablePart + 2 + longLength, folder.data(), folder.size()))
        return false;
      e.longName = UpToZero(longName.data(), longName.size());
      e.folder = UpToZero(folder.data(), folder.size());
    }
  }
  return true;
}

}  // namespace engine
