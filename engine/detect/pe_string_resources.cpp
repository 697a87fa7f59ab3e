/*
 * Reads a Windows program's string resources by parsing its headers directly. The constructor
 * checks the MZ and PE headers, takes the resource table's address from the optional header and
 * copies the section table. Get then walks the type, block and language directories through
 * FindEntry and reads the block's length-prefixed strings. Every resource address goes through
 * RvaToOffset, which maps it to a file offset by the first section that covers it.
 */
#include "engine/detect/pe_string_resources.h"

namespace engine {

namespace {
constexpr uint32_t kRtString = 6;
constexpr uint32_t kSubdirFlag = 0x80000000u;
constexpr uint32_t kNameFlag = 0x80000000u;
constexpr uint16_t kLangNeutral = 0;
constexpr uint16_t kLangEnglishUs = 0x409;
constexpr uint32_t kMaxSections = 96;       // the most the Windows loader has ever taken
}  // namespace

PeStringResources::PeStringResources(ByteSource& src) : src_(src) {
  uint8_t dos[64];
  if (!src_.ReadExact(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return;
  // The DOS header's field at 0x3C gives the offset of the PE signature; the 24-byte read takes
  // that signature together with the 20-byte COFF header.
  int64_t pe = Get32(dos + 0x3C);
  uint8_t coff[24];
  if (!src_.ReadExact(pe, coff, sizeof coff) || coff[0] != 'P' || coff[1] != 'E' || coff[2] || coff[3]) return;
  uint32_t sectionCount = Get16(coff + 6);
  uint32_t optSize = Get16(coff + 20);
  if (sectionCount == 0 || sectionCount > kMaxSections) return;

  // Only the front of the optional header matters: its magic and the resource table's entry.
  uint8_t opt[256] = {};
  // A header shorter than the buffer is read whole and the rest of opt stays zero.
  uint32_t want = optSize < sizeof opt ? optSize : sizeof opt;
  if (optSize < 2 || !src_.ReadExact(pe + 24, opt, want)) return;
  uint32_t dirCountAt, dirsAt;
  switch (Get16(opt)) {
    case 0x10B: dirCountAt = 92, dirsAt = 96; break;    // PE32
    case 0x20B: dirCountAt = 108, dirsAt = 112; break;  // PE32+
    default: return;
  }
  constexpr uint32_t kResourceDir = 2;
  // Each data directory entry is a 4-byte RVA and a 4-byte size, so the resource entry sits at 112
  // in PE32 and 128 in PE32+, and optSize must reach 120 or 136.
  uint32_t resEntry = dirsAt + kResourceDir * 8;
  if (optSize < resEntry + 8 || Get32(opt + dirCountAt) <= kResourceDir) return;
  resRva_ = Get32(opt + resEntry);
  if (resRva_ == 0 || Get32(opt + resEntry + 4) == 0) return;

  // The section table follows the optional header at 40 bytes per section; the cap on sectionCount
  // keeps it at most 3840 bytes.
  std::vector<uint8_t> table(sectionCount * 40);
  if (!src_.ReadExact(pe + 24 + optSize, table.data(), table.size())) return;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint8_t* s = table.data() + i * 40;
    sections_.push_back({Get32(s + 12), Get32(s + 8), Get32(s + 20), Get32(s + 16)});
  }
  // The file is loadable only when the 16-byte root directory header maps into the file.
  loadable_ = RvaToOffset(resRva_, 16) >= 0;
}

int64_t PeStringResources::RvaToOffset(uint32_t rva, uint32_t n) const {
  for (const Section& s : sections_) {
    if (rva < s.va) continue;
    uint64_t into = rva - s.va;
    // The first section whose larger size covers rva decides alone. With va 0x1000, size 0x800,
    // rawSize 0x600, rva 0x1100 maps to rawPtr + 0x100. Sixteen bytes at 0x1700 give -1, and no
    // later section is tried.
    uint64_t span = s.size > s.rawSize ? s.size : s.rawSize;
    if (into >= span) continue;
    // Only bytes that the section carries in the file can be read.
    if (into + n > s.rawSize) return -1;
    uint64_t off = s.rawPtr + into;
    if (off + n > static_cast<uint64_t>(src_.Size())) return -1;
    return static_cast<int64_t>(off);
  }
  return -1;
}

bool PeStringResources::ReadRes(uint32_t resOff, void* dst, uint32_t n) const {
  uint64_t rva = static_cast<uint64_t>(resRva_) + resOff;
  if (rva > UINT32_MAX) return false;
  int64_t off = RvaToOffset(static_cast<uint32_t>(rva), n);
  return off >= 0 && src_.ReadExact(off, dst, n);
}

std::optional<uint32_t> PeStringResources::FindEntry(uint32_t dirOff, uint32_t id, bool anyId) const {
  uint8_t head[16];
  if (!ReadRes(dirOff, head, sizeof head)) return std::nullopt;
  // Named entries are counted at 12 and id entries at 14; both kinds are read together, eight
  // bytes each, 64 at a time.
  const uint32_t total = Get16(head + 12) + Get16(head + 14);
  uint64_t entriesRva = uint64_t{resRva_} + dirOff + 16;
  if (total == 0 || entriesRva > UINT32_MAX) return std::nullopt;
  // The whole entry array must lie in the file before any of it is believed.
  int64_t off = RvaToOffset(static_cast<uint32_t>(entriesRva), total * 8);
  if (off < 0) return std::nullopt;
  std::optional<uint32_t> fallback;
  uint8_t chunk[64 * 8];
  for (uint32_t done = 0; done < total;) {
    uint32_t n = total - done < 64 ? total - done : 64;
    if (!src_.ReadExact(off + done * 8, chunk, n * 8)) return std::nullopt;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t name = Get32(chunk + i * 8), data = Get32(chunk + i * 8 + 4);
      if (name & kNameFlag) continue;
      if (!anyId) {
        if (name == id) return data;
        continue;
      }
      // Language: neutral first, then US English, then whatever comes first.
      if (name == kLangNeutral) return data;
      // The first numeric entry becomes the fallback, and a US English entry replaces it.
      if (name == kLangEnglishUs || !fallback) fallback = data;
    }
    done += n;
  }
  return fallback;
}

std::optional<std::string> PeStringResources::Get(uint32_t id, size_t maxChars) const {
  if (!loadable_ || id > 0xFFFFF) return std::nullopt;
  // Strings live in blocks of sixteen: string id N is index N % 16 of block N / 16 + 1.
  auto type = FindEntry(0, kRtString, false);
  if (!type || !(*type & kSubdirFlag)) return std::nullopt;
  auto block = FindEntry(*type & ~kSubdirFlag, id / 16 + 1, false);
  if (!block || !(*block & kSubdirFlag)) return std::nullopt;
  auto lang = FindEntry(*block & ~kSubdirFlag, 0, true);
  if (!lang || (*lang & kSubdirFlag)) return std::nullopt;

  uint8_t dataEntry[16];
  if (!ReadRes(*lang, dataEntry, sizeof dataEntry)) return std::nullopt;
  // The data entry's address is an RVA of the whole image, not an offset within the resource
  // table.
  uint32_t dataRva = Get32(dataEntry), dataSize = Get32(dataEntry + 4);
  // The block: sixteen strings, each a 16-bit length followed by that many UTF-16 units.
  uint64_t pos = 0;
  for (uint32_t index = 0;; ++index) {
    uint8_t len[2];
    if (pos + 2 > dataSize || dataRva + pos > UINT32_MAX) return std::nullopt;
    int64_t off = RvaToOffset(static_cast<uint32_t>(dataRva + pos), 2);
    if (off < 0 || !src_.ReadExact(off, len, 2)) return std::nullopt;
    pos += 2;
    uint32_t count = Get16(len);
    // For id 2 the loop steps over strings 0 and 1 by their lengths and reads the third. A zero
    // length yields an empty string rather than no value.
    if (index == id % 16) {
      size_t take = count < maxChars ? count : maxChars;
      if (pos + take * 2 > dataSize || dataRva + pos > UINT32_MAX) return std::nullopt;
      std::vector<uint8_t> units(take * 2);
      off = RvaToOffset(static_cast<uint32_t>(dataRva + pos), static_cast<uint32_t>(units.size()));
      if (take && (off < 0 || !src_.ReadExact(off, units.data(), units.size()))) return std::nullopt;
      std::string text;
      for (size_t i = 0; i < take; ++i) {
        uint16_t u = Get16(units.data() + i * 2);
        if (u == 0) break;
        text.push_back(u < 0x80 ? static_cast<char>(u) : '?');
      }
      return text;
    }
    pos += uint64_t{count} * 2;
  }
}

}  // namespace engine
