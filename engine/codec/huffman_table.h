#pragma once
#include <cstdint>
#include <vector>

namespace engine {

// Canonical-Huffman lookup tables. Two bit orders are served:
//   - LSB-first streams (Deflate order: a code's first bit is the lowest bit of the stream, so
//     tables are indexed by the code read bit-reversed);
//   - MSB-first streams (the LZH family: a code's first bit is the top bit of the next bits, so
//     tables are indexed by the code as it stands).
//
// A table is a primary table of 2^width entries, indexed by the next `width` stream bits, and
// sub-tables for longer codes. Every entry is a uint32_t:
//
//   bits  0-4   bits to drop: the code length (in a sub-table: the length beyond the primary
//               width); in a link entry the primary width
//   bits  8-11  extra bits of a base value (caller's payload); in a link entry the sub-table's
//               index width
//   bits 12-15  kind flags: kHuffLiteral / kHuffEnd are free for the caller; kHuffLink and
//               kHuffInvalid are set by the builder (a caller may also mark symbols invalid)
//   bits 16-31  value: symbol, base value or literal (caller's payload); in a link entry the
//               offset of the sub-table in the entry vector
//
// Slots that no code reaches (incomplete code sets) hold kHuffInvalid entries whose drop count
// is the width of the table they sit in.
constexpr uint32_t kHuffLiteral = 0x8000;
constexpr uint32_t kHuffEnd = 0x4000;
constexpr uint32_t kHuffLink = 0x2000;
constexpr uint32_t kHuffInvalid = 0x1000;

constexpr unsigned kHuffMaxCodeLength = 16;

// Builds a payload for BuildHuffmanTables: value (16 bits), extra bits (0..15) and kind flags.
constexpr uint32_t HuffPayload(uint32_t value, uint32_t extra = 0, uint32_t flags = 0) {
  return value << 16 | extra << 8 | flags;
}
constexpr unsigned HuffBits(uint32_t entry) { return entry & 0x1F; }
constexpr unsigned HuffExtra(uint32_t entry) { return (entry >> 8) & 0xF; }
constexpr uint32_t HuffValue(uint32_t entry) { return entry >> 16; }

// The order in which a code's bits arrive: Deflate's low bit first, or high bit first.
enum class HuffBitOrder { LsbFirst, MsbFirst };

// How a table is laid out.
//   Compact  the entries above; the primary width is clamped to the lengths in use.
//   Deflate  for Deflate's fast decoder: the primary table has exactly 2^width slots whatever the
//            lengths (the decoder indexes it with a constant mask), lengths above 15 are refused,
//            and a code's length is added to its payload twice: at bits 0-7, where the payload
//            carries its extra-bit count (the sum is every bit the symbol takes, dropped with one
//            shift), and at bits 8-11 (the shift that reaches the extra bits). Link and invalid
//            entries are as above.
enum class HuffLayout { Compact, Deflate };

// Results of BuildHuffmanTables.
enum HuffResult : int {
  kHuffComplete = 0,        // every code point used (also: no codes at all, or one code of length 1)
  kHuffIncomplete = 1,      // codes left unused; the table is built, unused slots are invalid
  kHuffOverSubscribed = 2,  // more codes than the lengths allow (or a length above 16): no table
};

struct HuffmanTable {
  std::vector<uint32_t> entries;  // primary table first, then the sub-tables
  unsigned width = 0;             // primary lookup width actually used

  // Decodes the code at the low bits of `bits` (the next 16 stream bits; zero padding past the
  // end of the input is fine). Returns the final entry; `length` gets the whole code length.
  uint32_t Decode(uint32_t bits, unsigned& length) const {
    uint32_t e = entries[bits & ((1u << width) - 1)];
    if (e & kHuffLink) {
      unsigned w = HuffBits(e);
      e = entries[HuffValue(e) + ((bits >> w) & ((1u << HuffExtra(e)) - 1))];
      length = w + HuffBits(e);
    } else {
      length = HuffBits(e);
    }
    return e;
  }

  // The MSB-first twin of Decode: `bits` holds the next 16 stream bits, the first one in bit 15.
  uint32_t DecodeMsb(uint32_t bits, unsigned& length) const {
    uint32_t e = entries[bits >> (16 - width)];
    if (e & kHuffLink) {
      const unsigned w = HuffBits(e), sub = HuffExtra(e);
      e = entries[HuffValue(e) + ((bits >> (16 - w - sub)) & ((1u << sub) - 1))];
      length = w + HuffBits(e);
    } else {
      length = HuffBits(e);
    }
    return e;
  }
};

// Builds the tables of the canonical code given by `lengths[0..count)` (0 = symbol unused,
// 1..16). Codes are assigned in order of length, then symbol, as in Deflate.
// `payloads[s]` is what symbol s decodes to (HuffPayload); nullptr means HuffPayload(s).
// `width` is the wanted primary width (1..16); it is clamped to the shortest and longest used
// length (not in the Deflate layout), and table.width tells what was used. All lengths 0 gives
// an invalid table (one slot of width 0, or 2^width slots in the Deflate layout) and
// kHuffComplete. On kHuffOverSubscribed the table is left empty (entries cleared).
// The table's vector is reused, so keeping one HuffmanTable per code set avoids allocations;
// it only grows, and may hold stale slots past the tables in use.
// `order` says how the stream's bits index the table (Decode for LSB-first, DecodeMsb for MSB-first);
// `layout` how the entries are laid out (HuffLayout).
HuffResult BuildHuffmanTables(const uint8_t* lengths, unsigned count, const uint32_t* payloads,
                              unsigned width, HuffmanTable& table,
                              HuffBitOrder order = HuffBitOrder::LsbFirst,
                              HuffLayout layout = HuffLayout::Compact);

}  // namespace engine
