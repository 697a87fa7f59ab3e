/*
 * Turns the raw bytes of names stored in archives into UTF-8 text and output names, and picks the
 * code page for a ZIP or ARJ entry from its header fields. ValidUtf8 decides first: a name that
 * passes is used byte for byte by every conversion. Otherwise StoredNameTextInto reads each byte
 * either as a Latin-1 code point or through the code page 437 table, and the output and
 * Cp437StoredName routines build on that reading.
 */
#include "engine/core/stored_name.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstring>

namespace engine {

namespace {

// Code page 437, bytes 0x80 to 0xFF.
constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  // Plain ASCII, the usual name, eight bytes at a time.
  for (uint64_t word; i + 8 <= s.size(); i += 8) {
    // memcpy avoids an unaligned load; a set top bit in any byte ends the fast pass at that word,
    // whose bytes are then checked one by one below.
    std::memcpy(&word, s.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < s.size()) {
    auto c = static_cast<uint8_t>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      // The lead byte sets n, the count of continuation bytes, and keeps its payload bits: 0xC3
      // gives n = 1, cp = 3.
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      // Continuation bytes (10xxxxxx) in lead position and bytes 0xF8 and above are refused.
      return false;
    }
    if (i + n >= s.size()) return false;  // the sequence runs past the end
    for (size_t k = 1; k <= n; ++k) {
      auto d = static_cast<uint8_t>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin[n] is the least value that needs n continuation bytes; C0 80 decodes to 0, below 0x80,
    // and is refused.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

namespace {

// Writes at most three bytes; callers only pass single byte values or code page 437 table entries,
// all below 0x10000.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void StoredNameTextInto(std::string& out, std::string_view bytes, NameCodePage page) {
  // A name that is already UTF-8 is copied unchanged, whatever the page.
  if (ValidUtf8(bytes)) {
    out.assign(bytes);
    return;
  }
  out.clear();
  // Twice the input is a guess: Latin-1 characters take two bytes, some table entries three, so
  // the string may still grow.
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    auto c = static_cast<uint8_t>(ch);
    // Latin-1 bytes are their own code points.
    AppendUtf8(out, c < 0x80 || page == NameCodePage::Latin1 ? c : kCp437High[c - 0x80]);
  }
}

std::string StoredNameText(std::string_view bytes, NameCodePage page) {
  std::string out;
  StoredNameTextInto(out, bytes, page);
  return out;
}

void StoredNameOutputInto(std::string& out, std::string_view bytes, NameCodePage page) {
  // Latin-1 names are written under their own bytes even when they are not UTF-8; code page 437
  // ones go through the text conversion.
  if (page == NameCodePage::Latin1)
    out.assign(bytes);
  else
    StoredNameTextInto(out, bytes, page);
}

std::string StoredNameOutput(std::string_view bytes, NameCodePage page) {
  std::string out;
  StoredNameOutputInto(out, bytes, page);
  return out;
}

// The reverse of the code page 437 reading: each non-ASCII byte is taken as a Latin-1 code point
// and replaced by 0x80 plus the index of the table entry holding it.
std::string Cp437StoredName(std::string_view bytes) {
  if (ValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<uint8_t>(ch);
    if (c < 0x80) {
      out += ch;
      continue;
    }
    const uint16_t* at = std::find(std::begin(kCp437High), std::end(kCp437High), uint16_t{c});
    // One character with no code page 437 form makes the whole name its Latin-1 reading in UTF-8,
    // dropping what was built so far.
    if (at == std::end(kCp437High)) return StoredNameText(bytes, NameCodePage::Latin1);
    out += static_cast<char>(0x80 + (at - std::begin(kCp437High)));
  }
  return out;
}

NameCodePage ZipNamePage(uint16_t versionMadeBy, uint16_t flags) {
  constexpr uint16_t kUtf8Flag = 1 << 11;
  // With bit 11 set, bytes that are not UTF-8 are kept as stored rather than read as code page
  // 437.
  if (flags & kUtf8Flag) return NameCodePage::Latin1;
  // The system is the high byte: 0x0314 gives 3, not listed, so Latin1.
  switch (versionMadeBy >> 8) {
    case 0:   // MS-DOS (FAT)
    case 6:   // OS/2 (HPFS)
    case 11:  // Windows (NTFS)
    case 14:  // Windows (VFAT)
      return NameCodePage::Cp437;
    default:
      return NameCodePage::Latin1;
  }
}

// Only host bytes 0, 5, 10 and 11 read as code page 437; every other value, unknown ones included,
// keeps its bytes.
NameCodePage ArjNamePage(uint8_t hostOs) {
  switch (hostOs) {
    case 0:   // MS-DOS
    case 5:   // OS/2
    case 10:  // Windows 95
    case 11:  // Windows (32-bit)
      return NameCodePage::Cp437;
    default:
      return NameCodePage::Latin1;
  }
}

}  // namespace engine
