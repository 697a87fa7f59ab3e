#include "engine/codec/huffman_table.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {

// Symbols are counted and sorted in four contiguous lanes of equal size (and a tail of the last
// few), visited side by side: each lane keeps its own counts and slots, so the increments of
// symbols with the same length do not wait on one another through memory.
constexpr unsigned kLanes = 4;
constexpr unsigned kTooLong = kHuffMaxCodeLength + 1;  // count bucket of lengths beyond the limit

// Bit-reversed bytes: a code's stream bits come from its canonical value with two look-ups.
constexpr std::array<uint8_t, 256> MakeReversedBytes() {
  std::array<uint8_t, 256> r{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned i = 0; i < 8; ++i) r[b] |= static_cast<uint8_t>(((b >> i) & 1) << (7 - i));
  return r;
}
constexpr std::array<uint8_t, 256> kReversedBytes = MakeReversedBytes();

// The l-bit code (l <= 16) bit-reversed: its first bit at the bottom, as the stream has it.
inline unsigned Reversed(unsigned code, unsigned l) {
  return (kReversedBytes[code & 0xFF] << 8 | kReversedBytes[(code >> 8) & 0xFF]) >> (16 - l);
}
}  // namespace

HuffResult BuildHuffmanTables(const uint8_t* lengths, unsigned count, const uint32_t* payloads,
                              unsigned width, HuffmanTable& table, HuffBitOrder order, HuffLayout layout) {
  const bool msb = order == HuffBitOrder::MsbFirst;
  const bool fixedWidth = layout == HuffLayout::Deflate;
  // Where the code length goes: bits 0-4, or bits 0-7 and 8-11 (HuffLayout::Deflate).
  const uint32_t lengthUnit = fixedWidth ? 0x101 : 1;
  const unsigned maxAllowed = fixedWidth ? 15 : kHuffMaxCodeLength;
  const unsigned laneSize = count / kLanes, tailStart = laneSize * kLanes;
  auto bucket = [maxAllowed](unsigned len) { return len > maxAllowed ? kTooLong : len; };
  unsigned laneCount[kLanes + 1][kTooLong + 1] = {};  // the last row: the tail
  for (unsigned i = 0; i < laneSize; ++i)
    for (unsigned q = 0; q < kLanes; ++q) ++laneCount[q][bucket(lengths[q * laneSize + i])];
  for (unsigned s = tailStart; s < count; ++s) ++laneCount[kLanes][bucket(lengths[s])];
  unsigned perLength[kTooLong + 1] = {};
  for (unsigned q = 0; q <= kLanes; ++q)
    for (unsigned l = 0; l <= kTooLong; ++l) perLength[l] += laneCount[q][l];
  if (perLength[kTooLong]) {
    table.entries.clear();
    table.width = 0;
    return kHuffOverSubscribed;
  }

  // One pass over the lengths: the shortest and longest used, how many, the code space left
  // after each length (negative: more codes than fit) and where each length's symbols start
  // in code order (by length, then by symbol).
  unsigned minLen = 0, maxLen = 0, used = 0;
  int left = 1;
  bool overSubscribed = false;
  unsigned offset[kHuffMaxCodeLength + 2] = {};
  for (unsigned l = 1; l <= kHuffMaxCodeLength; ++l) {
    const unsigned n = perLength[l];
    offset[l + 1] = offset[l] + n;
    if (!overSubscribed) {
      left = (left << 1) - static_cast<int>(n);
      overSubscribed = left < 0;
    }
    if (!n) continue;
    if (!minLen) minLen = l;
    maxLen = l;
    used += n;
  }
  if (!used) {
    // No codes: any look-up is an invalid code.
    const unsigned w = fixedWidth ? width : 0;
    table.entries.assign(size_t{1} << w, kHuffInvalid | w);
    table.width = w;
    return kHuffComplete;
  }
  if (overSubscribed) {
    table.entries.clear();
    table.width = 0;
    return kHuffOverSubscribed;
  }
  HuffResult result = kHuffComplete;
  if (left > 0 && !(used == 1 && maxLen == 1)) result = kHuffIncomplete;

  // Code order: by length, then by symbol. Each lane's symbols of one length follow those of
  // the lanes before; unused symbols go behind the used ones, so no symbol needs a test.
  unsigned slot[kLanes + 1][kTooLong];
  for (unsigned l = 0; l < kTooLong; ++l) {
    unsigned next = l ? offset[l] : used;
    for (unsigned q = 0; q <= kLanes; ++q) {
      slot[q][l] = next;
      next += laneCount[q][l];
    }
  }
  uint16_t sortedSmall[320];
  std::vector<uint16_t> sortedLarge;
  uint16_t* sorted = sortedSmall;
  if (count > std::size(sortedSmall)) {
    sortedLarge.resize(count);
    sorted = sortedLarge.data();
  }
  for (unsigned i = 0; i < laneSize; ++i)
    for (unsigned q = 0; q < kLanes; ++q) {
      const unsigned s = q * laneSize + i;
      sorted[slot[q][lengths[s]]++] = static_cast<uint16_t>(s);
    }
  for (unsigned s = tailStart; s < count; ++s) sorted[slot[kLanes][lengths[s]]++] = static_cast<uint16_t>(s);

  const unsigned w = fixedWidth ? width : std::clamp(std::max(width, 1u), minLen, maxLen);
  const unsigned primarySize = 1u << w;
  auto& entries = table.entries;
  table.width = w;
  // LSB-first: the primary table grows from 2^minLen slots by doubling, each code written once
  // into the prefix of its own length; the copies fill the slots its longer bit patterns index.
  // The vector only grows: slots past the tables built last time are left as they are, and
  // sub-tables are placed without a resize each.
  if (entries.size() < primarySize) entries.resize(primarySize);
  if (msb)
    std::fill_n(entries.begin(), primarySize, kHuffInvalid | w);
  else
    std::fill_n(entries.begin(), 1u << std::min(minLen, w), kHuffInvalid | w);

  unsigned code = 0;  // canonical code of the current symbol, l bits, first bit on top
  unsigned k = 0;
  auto payloadOf = [payloads](unsigned s) { return payloads ? payloads[s] : HuffPayload(s); };
  // Codes that fit the primary table, in a loop of their own: most codes, and few live values.
  const unsigned primaryMax = std::min(maxLen, w);
  for (unsigned l = 1; l <= primaryMax; ++l, code <<= 1) {
    if (!msb && l > minLen) std::copy_n(entries.begin(), 1u << (l - 1), entries.begin() + (1u << (l - 1)));
    const uint32_t lengthBits = l * lengthUnit;
    for (unsigned n = perLength[l]; n; --n, ++code, ++k) {
      const uint32_t e = payloadOf(sorted[k]) + lengthBits;
      if (msb)
        std::fill_n(entries.begin() + (code << (w - l)), 1u << (w - l), e);
      else
        entries[Reversed(code, l)] = e;
    }
  }

  unsigned remaining[kHuffMaxCodeLength + 1];  // codes of each length past the primary width not yet placed
  std::copy_n(perLength, kHuffMaxCodeLength + 1, remaining);
  unsigned subPrimary = ~0u;  // primary slot of the sub-table being filled
  unsigned subOffset = 0, subBits = 0;
  size_t tablesEnd = primarySize;
  if (maxLen > w) {
    // At most one sub-table per longer code, none above 2^(maxLen - w) slots; past 0x10000 the
    // set is refused below.
    size_t longCodes = 0;
    for (unsigned l = w + 1; l <= maxLen; ++l) longCodes += perLength[l];
    const size_t bound = std::min<size_t>(primarySize + (longCodes << (maxLen - w)), 0x10000);
    if (entries.size() < bound) entries.resize(bound);
  }
  for (unsigned l = primaryMax + 1; l <= maxLen; ++l, code <<= 1) {
    for (unsigned n = 0; n < perLength[l]; ++n, ++code, ++k) {
      const uint32_t payload = payloadOf(sorted[k]);
      const unsigned thisRev = Reversed(code, l);
      const unsigned primary = msb ? code >> (l - w) : thisRev & (primarySize - 1);
      if (primary != subPrimary) {
        // New sub-table: just big enough for the codes that share this primary slot.
        subBits = l - w;
        int room = 1 << subBits;
        for (;;) {
          room -= static_cast<int>(remaining[w + subBits]);
          if (room <= 0 || w + subBits >= maxLen) break;
          ++subBits;
          room <<= 1;
        }
        subOffset = static_cast<unsigned>(tablesEnd);
        if (subOffset + (1u << subBits) > 0x10000) {  // cannot happen for a valid code set
          entries.clear();
          table.width = 0;
          return kHuffOverSubscribed;
        }
        tablesEnd += 1u << subBits;
        std::fill_n(entries.begin() + subOffset, 1u << subBits, kHuffInvalid | subBits);
        entries[primary] = HuffPayload(subOffset, subBits, kHuffLink) | w;
        subPrimary = primary;
      }
      const unsigned rest = l - w;
      const uint32_t e = payload + rest * lengthUnit;
      if (msb) {
        const unsigned restCode = code & ((1u << rest) - 1);
        std::fill_n(entries.begin() + subOffset + (restCode << (subBits - rest)), 1u << (subBits - rest), e);
      } else {
        for (unsigned i = thisRev >> w; i < (1u << subBits); i += 1u << rest) entries[subOffset + i] = e;
      }
      --remaining[l];
    }
  }
  // A fixed width above the longest code: the slots of the longer bit patterns still repeat.
  if (!msb)
    for (unsigned l = maxLen + 1; l <= w; ++l)
      std::copy_n(entries.begin(), 1u << (l - 1), entries.begin() + (1u << (l - 1)));
  return result;
}

}  // namespace engine
