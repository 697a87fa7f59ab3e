#include "engine/codec/huffman_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace engine {

namespace {
static_assert(std::endian::native == std::endian::little, "the used lengths are found by word loads");

// Calls f(symbol, length) for every used symbol in order. Sets of small alphabets leave most
// lengths zero (a short text uses few literals): lengths are read eight at a time and only the
// non-zero bytes of each word are visited.
template <class F>
inline void ForEachUsed(const uint8_t* lengths, unsigned count, F f) {
  unsigned s = 0;
  for (; s + 8 <= count; s += 8) {
    uint64_t eight;
    std::memcpy(&eight, lengths + s, 8);
    while (eight) {
      const unsigned bit = static_cast<unsigned>(std::countr_zero(eight)) & ~7u;
      f(s + bit / 8, static_cast<uint8_t>(eight >> bit));
      eight &= ~(uint64_t{0xFF} << bit);
    }
  }
  for (; s < count; ++s)
    if (lengths[s]) f(s, lengths[s]);
}
}  // namespace

HuffResult BuildHuffmanTables(const uint8_t* lengths, unsigned count, const uint32_t* payloads,
                              unsigned width, HuffmanTable& table, HuffBitOrder order, HuffLayout layout) {
  const bool msb = order == HuffBitOrder::MsbFirst;
  const bool fixedWidth = layout == HuffLayout::Deflate;
  // Where the code length goes: bits 0-4, or bits 0-7 and 8-11 (HuffLayout::Deflate).
  const uint32_t lengthUnit = fixedWidth ? 0x101 : 1;
  const unsigned maxAllowed = fixedWidth ? 15 : kHuffMaxCodeLength;
  unsigned perLength[kHuffMaxCodeLength + 1] = {};
  bool tooLong = false;
  // The used symbols, noted while counting: putting them in code order below walks this list
  // instead of the lengths again.
  uint16_t usedSmall[320];
  std::vector<uint16_t> usedLarge;
  uint16_t* usedSymbols = usedSmall;
  if (count > std::size(usedSmall)) {
    usedLarge.resize(count);
    usedSymbols = usedLarge.data();
  }
  unsigned usedCount = 0;
  ForEachUsed(lengths, count, [&](unsigned s, uint8_t len) {
    if (len > maxAllowed)
      tooLong = true;
    else
      ++perLength[len];
    usedSymbols[usedCount++] = static_cast<uint16_t>(s);
  });
  if (tooLong) {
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

  uint16_t sortedSmall[320];
  std::vector<uint16_t> sortedLarge;
  uint16_t* sorted = sortedSmall;
  if (used > std::size(sortedSmall)) {
    sortedLarge.resize(used);
    sorted = sortedLarge.data();
  }
  for (unsigned k = 0; k < usedCount; ++k) sorted[offset[lengths[usedSymbols[k]]]++] = usedSymbols[k];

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
  unsigned rev = 0;   // the same code bit-reversed: first bit at the bottom, as the stream has it
  unsigned k = 0;
  // +1 on the reversed code of length l: the carry runs from the top bit down to the highest 0.
  auto nextReversed = [](unsigned r, unsigned l) {
    const unsigned zeros = ~r & ((1u << l) - 1);
    if (!zeros) return r;  // the last code of all
    const unsigned bit = std::bit_floor(zeros);
    return (r & (bit - 1)) | bit;
  };
  auto payloadOf = [payloads](unsigned s) { return payloads ? payloads[s] : HuffPayload(s); };
  // A longer code appends a 0 at the bottom of `code`, which leaves `rev` as it is.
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
        entries[rev] = e;
      rev = nextReversed(rev, l);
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
      const unsigned thisRev = rev;
      rev = nextReversed(rev, l);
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
