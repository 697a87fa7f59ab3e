#include "engine/codec/lzh_decode.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/codec/bit_reader.h"
#include "engine/codec/lzh_format.h"
#include "engine/codec/match_copy.h"
#include "engine/messages.h"

namespace engine {

namespace {

constexpr unsigned kCharCodes = 510;  // 256 literals, then match lengths 3 to 256
constexpr unsigned kMaxPosCodes = 17;  // dictionary bits + 1, for the largest dictionary (64 KB)
constexpr unsigned kCharWidth = 12;  // primary look-up widths
constexpr unsigned kPosWidth = 8;

// Output buffer: history for the farthest distance, then the bytes gathered between writes.
constexpr size_t kHistory = size_t{1} << 16;
constexpr size_t kChunk = 256 * 1024;
constexpr size_t kSlack = kLzhMaxMatch + kMatchCopyOverrun;
// What a distance reaching before the entry's first byte finds: LHA's dictionary starts as spaces.
constexpr uint8_t kInitialFill = 0x20;

[[noreturn]] void BadCode() { throw E_RAISE(msg::BadHuffmanCode); }

// A set of code lengths must form a complete prefix code: the code space of 16-bit codes is
// used exactly.
void RequireCompleteCode(const uint8_t* lengths, unsigned n) {
  uint32_t space = 0;
  for (unsigned i = 0; i < n; ++i)
    if (lengths[i]) space += uint32_t{1} << (16 - lengths[i]);
  if (space != (uint32_t{1} << 16)) BadCode();
}

void BuildTable(const uint8_t* lengths, unsigned n, unsigned width, HuffmanTable& table) {
  RequireCompleteCode(lengths, n);
  if (BuildHuffmanTables(lengths, n, nullptr, width, table, HuffBitOrder::MsbFirst) != kHuffComplete) BadCode();
}

// A table of one symbol: every look-up gives it and takes no bits.
void SingleSymbolTable(unsigned symbol, HuffmanTable& table) {
  table.entries.assign(2, HuffPayload(symbol));
  table.width = 1;
}

// A table's entries and primary width as plain values, so hot loops keep them in registers.
struct TableView {
  const uint32_t* entries;
  unsigned width;
  explicit TableView(const HuffmanTable& t) : entries(t.entries.data()), width(t.width) {}
};

// Decodes one symbol of an MSB-first code (16 bits must be available).
template <class Bits>
inline unsigned DecodeSymbol(Bits& bits, TableView t) {
  uint32_t e = t.entries[bits.Peek(t.width)];
  if (e & kHuffLink) {
    bits.Drop(HuffBits(e));
    e = t.entries[HuffValue(e) + bits.Peek(HuffExtra(e))];
  }
  bits.Drop(HuffBits(e));
  return HuffValue(e);
}

}  // namespace

// The state of one stream.
class LzhRun {
 public:
  LzhRun(LzhDecoder& owner, EntryInput& in, EntryOutput& out, uint64_t size, const LzhParams& params)
      : owner_(owner), bits_(in), sink_(out), size_(size), posCodes_(params.dictBits + 1),
        posCountBits_(params.posCountBits) {
    if (posCodes_ > kMaxPosCodes || posCodes_ < 2) throw E_RAISE(msg::BadHuffmanCode);
    base_ = owner.window_.data();
    std::memset(base_, kInitialFill, kHistory);
    op_ = pending_ = base_ + kHistory;
  }

  uint64_t Run() {
    uint64_t left = size_;  // bytes still to produce
    while (left) {
      if (!blockLeft_) {
        ReadBlockHeader();
        if (!blockLeft_) break;  // a block of size 0 ends the stream
      }
      // As many symbols as fit in the input and output margins, without per-symbol checks.
      FastSymbols(left);
      if (!left || !blockLeft_) continue;
      // One symbol with every bound checked: near the end of the input, the output, or the entry.
      bits_.Refill();
      left -= Symbol(bits_, op_, left, TableView(owner_.charTable_), TableView(owner_.posTable_));
      --blockLeft_;
      if (bits_.Overread()) throw E_RAISE(msg::ReadError);
      if (op_ >= base_ + kHistory + kChunk) Flush();
    }
    Flush();
    return written_;
  }

 private:
  // Decodes one literal or match at op; returns the bytes produced (a match is cut to `left`).
  template <class Bits>
  static inline size_t Symbol(Bits& bits, uint8_t*& op, uint64_t left, TableView chars, TableView positions) {
    const unsigned c = DecodeSymbol(bits, chars);
    if (c < 256) {
      *op++ = static_cast<uint8_t>(c);
      return 1;
    }
    size_t length = c - 256 + kLzhMinMatch;
    const unsigned p = DecodeSymbol(bits, positions);
    const size_t distance = (p <= 1 ? p : (size_t{1} << (p - 1)) + bits.Bits(p - 1)) + 1;
    if (length > left) length = static_cast<size_t>(left);
    CopyMatchFast(op, distance, length);
    op += length;
    return length;
  }

  // Runs while a whole symbol fits: 8 readable input bytes for the refill (one refill gives the
  // 16 + 16 + 15 bits a match takes at most), room for the longest match in the output buffer,
  // and a longest match still inside the entry. Everything the loop touches is a local.
  void FastSymbols(uint64_t& left) {
    if (left <= kLzhMaxMatch) return;
    MsbBitReader::Cursor cur = bits_.Save();
    const uint8_t* const inEnd = bits_.BufferEnd();
    const TableView chars(owner_.charTable_), positions(owner_.posTable_);
    uint8_t* op = op_;
    uint8_t* const outStop = std::min<uint8_t*>(base_ + kHistory + kChunk, op + (left - kLzhMaxMatch));
    uint32_t n = blockLeft_;
    while (n && op < outStop && inEnd - cur.p >= 8) {
      cur.Refill();
      Symbol(cur, op, UINT64_MAX, chars, positions);
      --n;
    }
    bits_.Restore(cur);
    blockLeft_ = n;
    left -= static_cast<uint64_t>(op - op_);
    op_ = op;
    if (op_ >= base_ + kHistory + kChunk) Flush();
  }

  void ReadBlockHeader() {
    blockLeft_ = bits_.Read(16);
    if (!blockLeft_) return;
    ReadLengthLengths(kLzhLengthCodes, 5, 3, owner_.lengthTable_);
    ReadCharLengths();
    ReadLengthLengths(posCodes_, posCountBits_, -1, owner_.posTable_);
    if (bits_.Overread()) throw E_RAISE(msg::ReadError);
  }

  // The code lengths of the code-length code and of the position code: a count, then each
  // length in 3 bits, 7 and up as 111 followed by (length - 7) one bits and a zero. After the
  // entry at `special` a 2-bit count of zero lengths follows. A count of 0 means one symbol.
  void ReadLengthLengths(unsigned n, unsigned countBits, int special, HuffmanTable& table) {
    const unsigned count = bits_.Read(countBits);
    if (!count) {
      const unsigned symbol = bits_.Read(countBits);
      if (symbol >= n) BadCode();
      SingleSymbolTable(symbol, table);
      return;
    }
    if (count > n) BadCode();
    uint8_t lengths[kMaxPosCodes > kLzhLengthCodes ? kMaxPosCodes : kLzhLengthCodes] = {};
    unsigned i = 0;
    while (i < count) {
      bits_.Refill();
      unsigned len = bits_.Peek(3);
      if (len == 7) {
        const uint32_t rest = bits_.Peek(16) << 3;  // the bits after the first three, on top
        len += static_cast<unsigned>(std::countl_one(static_cast<uint16_t>(rest)));
        if (len > 16) BadCode();
        bits_.Drop(len - 3);
      } else {
        bits_.Drop(3);
      }
      lengths[i++] = static_cast<uint8_t>(len);
      if (static_cast<int>(i) == special) {
        const unsigned zeros = bits_.Read(2);
        if (i + zeros > n) BadCode();
        i += zeros;  // lengths[] is zero there already
      }
    }
    if (bits_.Overread()) throw E_RAISE(msg::ReadError);
    BuildTable(lengths, n, kPosWidth, table);
  }

  // The literal/length code lengths, themselves coded with the code-length code: 0 one zero,
  // 1 a run of 3 to 18 zeros, 2 a run of 20 to 531 zeros, k > 2 the length k - 2.
  void ReadCharLengths() {
    const unsigned count = bits_.Read(9);
    if (!count) {
      const unsigned symbol = bits_.Read(9);
      if (symbol >= kCharCodes) BadCode();
      SingleSymbolTable(symbol, owner_.charTable_);
      return;
    }
    if (count > kCharCodes) BadCode();
    uint8_t lengths[kCharCodes] = {};
    unsigned i = 0;
    while (i < count) {
      bits_.Refill();
      const unsigned c = DecodeSymbol(bits_, TableView(owner_.lengthTable_));
      if (c > 2) {
        if (c - 2 > 16) BadCode();
        lengths[i++] = static_cast<uint8_t>(c - 2);
        continue;
      }
      const unsigned zeros = c == 0 ? 1 : c == 1 ? bits_.Bits(4) + 3 : bits_.Bits(9) + 20;
      if (i + zeros > kCharCodes) BadCode();
      i += zeros;
    }
    if (bits_.Overread()) throw E_RAISE(msg::ReadError);
    BuildTable(lengths, kCharCodes, kCharWidth, owner_.charTable_);
  }

  // Hands the gathered bytes to the sink and keeps the last kHistory bytes for matches.
  void Flush() {
    const size_t n = static_cast<size_t>(op_ - pending_);
    if (n) {
      sink_.Write(pending_, n);
      written_ += n;
    }
    std::memmove(base_, op_ - kHistory, kHistory);
    op_ = pending_ = base_ + kHistory;
  }

  LzhDecoder& owner_;
  MsbBitReader bits_;
  EntryOutput& sink_;
  const uint64_t size_;
  const unsigned posCodes_, posCountBits_;
  uint32_t blockLeft_ = 0;  // symbols left in the current block

  uint8_t* base_;
  uint8_t* op_;       // next output byte
  uint8_t* pending_;  // first byte not yet handed to the sink
  uint64_t written_ = 0;
};

LzhDecoder::LzhDecoder() : window_(kHistory + kChunk + kSlack) {}

uint64_t LzhDecoder::Decode(EntryInput& in, EntryOutput& out, uint64_t originalSize, const LzhParams& params) {
  return LzhRun(*this, in, out, originalSize, params).Run();
}

uint64_t LzhDecode(EntryInput& in, EntryOutput& out, uint64_t originalSize, const LzhParams& params) {
  LzhDecoder decoder;
  return decoder.Decode(in, out, originalSize, params);
}

}  // namespace engine
