#include "engine/codec/inflate.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>

#include "engine/codec/match_copy.h"
#include "engine/messages.h"

namespace engine {

static_assert(std::endian::native == std::endian::little, "the bit buffer is filled by word loads");

#if defined(__x86_64__) && defined(__GNUC__)
#define PARCELON_INFLATE_BMI2 1
#else
#define PARCELON_INFLATE_BMI2 0
#endif

namespace {

std::atomic<bool> plainLoopOnly{false};

constexpr size_t kDeflateWindow = 32768;      // history a distance can reach
// Output gathered between writes to the sink. Past a few hundred KB a larger chunk saves no
// time (the window copy per chunk is already small) and only costs memory.
constexpr size_t kInflateOutChunk = 256 * 1024;
constexpr size_t kOutSlack = 64;       // word copies may run a little past a match's end
constexpr size_t kInChunk = 64 * 1024;

// The fast loop runs while a whole step fits: one refill of 8 bytes of input, and three
// literals or a 258-byte match plus the copy overrun of output. The input margin is exactly
// that one load (a step that refilled twice would need 15): any more leaves the last bytes of
// every stream to the slow path, which for entries of a few hundred bytes is most of the codes.
constexpr ptrdiff_t kFastIn = 8;
constexpr ptrdiff_t kFastOut = 3 + 258 + 32;

// Primary lookup widths: wide enough that nearly every code is found in one look-up.
constexpr unsigned kLitWidth = 11, kDistWidth = 8, kCodeLengthWidth = 7;

constexpr uint64_t kLitMask = (1u << kLitWidth) - 1, kDistMask = (1u << kDistWidth) - 1,
                   kCodeLengthMask = (1u << kCodeLengthWidth) - 1;

// Literal/length and distance tables use HuffLayout::Deflate: bits 0-7 of an entry are all the
// bits its symbol takes (code plus extra bits), bits 8-11 the code length alone.
constexpr uint32_t DeflatePayload(uint32_t value, uint32_t extra = 0, uint32_t flags = 0) {
  return value << 16 | flags | extra;
}
constexpr unsigned SymbolBits(uint32_t entry) { return entry & 0xFF; }

// The low n bits of v (n = the low byte, below 64). With BMI2 one BZHI, which takes the count
// from the low byte itself; the compiler does not find it on its own.
template <bool kBmi2 = false>
inline uint64_t LowBits(uint64_t v, unsigned n) {
#if PARCELON_INFLATE_BMI2
  if constexpr (kBmi2) {
    uint64_t r;
    asm("bzhi %q2, %1, %0" : "=r"(r) : "rm"(v), "r"(n));
    return r;
  }
#endif
  return v & ((uint64_t{1} << static_cast<uint8_t>(n)) - 1);
}

// A length or distance: the entry's base plus the extra bits that follow its code in `bits`
// (the bit buffer before the symbol was dropped).
template <bool kBmi2 = false>
inline unsigned BasePlusExtra(uint32_t entry, uint64_t bits) {
  return HuffValue(entry) + static_cast<unsigned>(LowBits<kBmi2>(bits, entry) >> ((entry >> 8) & 63));
}

struct Payloads {
  std::array<uint32_t, 288> lit{};
  std::array<uint32_t, 32> dist{};
};

constexpr Payloads MakePayloads() {
  Payloads p;
  for (unsigned s = 0; s < 256; ++s) p.lit[s] = DeflatePayload(s, 0, kHuffLiteral);
  p.lit[256] = DeflatePayload(0, 0, kHuffEnd);
  unsigned base = 3;
  for (unsigned i = 0; i < 28; ++i) {
    const unsigned extra = i < 8 ? 0 : (i - 4) / 4;
    p.lit[257 + i] = DeflatePayload(base, extra);
    base += 1u << extra;
  }
  p.lit[285] = DeflatePayload(258);
  p.lit[286] = p.lit[287] = kHuffInvalid;
  base = 1;
  for (unsigned i = 0; i < 30; ++i) {
    const unsigned extra = i < 4 ? 0 : (i - 2) / 2;
    p.dist[i] = DeflatePayload(base, extra);
    base += 1u << extra;
  }
  p.dist[30] = p.dist[31] = kHuffInvalid;
  return p;
}

HuffResult BuildDeflateTable(const uint8_t* lengths, unsigned count, const uint32_t* payloads, unsigned width,
                             HuffmanTable& table) {
  return BuildHuffmanTables(lengths, count, payloads, width, table, HuffBitOrder::LsbFirst, HuffLayout::Deflate);
}

constexpr Payloads kPayloads = MakePayloads();

// Code-length symbols: 0-15 a length; 16 repeats the previous length 3-6 times, 17 and 18 give
// 3-10 and 11-138 zeros. The value holds the symbol from bit 8 up and the base repeat count
// below, so that one sum with the extra bits gives both.
constexpr std::array<uint32_t, 19> MakeCodeLengthPayloads() {
  std::array<uint32_t, 19> p{};
  for (unsigned s = 0; s < 16; ++s) p[s] = DeflatePayload(s << 8);
  p[16] = DeflatePayload(16 << 8 | 3, 2);
  p[17] = DeflatePayload(17 << 8 | 3, 3);
  p[18] = DeflatePayload(18 << 8 | 11, 7);
  return p;
}

constexpr std::array<uint32_t, 19> kCodeLengthPayloads = MakeCodeLengthPayloads();

constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Tops a bit buffer up to 56..63 valid bits with one unaligned load of the 8 bytes at `in`, no
// branch. Bits above the valid count must be zero or the true bits of those bytes. Only the low
// 6 bits of `count` are read: the fast loop lets borrows run above them.
inline void RefillWord(uint64_t& bits, unsigned& count, const uint8_t*& in) {
  bits |= Load64(in) << (count & 63);
  in += (~count & 63) >> 3;
  count |= 56;
}
// One 16-byte load and store (a vector register where there is one).
inline void Copy16(uint8_t* to, const uint8_t* from) {
  struct Block {
    uint8_t b[16];
  } v;
  std::memcpy(&v, from, 16);
  std::memcpy(to, &v, 16);
}

}  // namespace

// The state of one stream. Bits are taken least significant first from a 64-bit buffer. The
// bits above the valid count are either zero or the true bits of the bytes at `in_` (word
// refills load ahead), so OR-ing those bytes in again is harmless.
class InflateRun {
 public:
  InflateRun(Inflater& owner, EntryInput& in, EntryOutput& out, uint64_t limit)
      : owner_(owner), src_(in), sink_(out), limit_(limit) {
    inBase_ = owner.inBuf_.get();
    in_ = inEnd_ = inBase_;
    // Input that is in memory already is decoded where it lies.
    if (const auto whole = in.ReadInPlace(); !whole.empty()) {
      in_ = whole.data();
      inEnd_ = in_ + whole.size();
      totalRead_ = whole.size();
      eof_ = true;
    }
    outBase_ = owner.outBuf_.get();
    // What a distance before the first byte reaches. Streams that never slid the window left
    // it as they found it, so small entries pay nothing here.
    if (owner.windowDirty_) std::memset(outBase_, 0, kDeflateWindow);
    owner.windowDirty_ = false;
    op_ = pending_ = outBase_ + kDeflateWindow;
    outEnd_ = outBase_ + kDeflateWindow + kInflateOutChunk;
  }

  uint64_t Run() {
    bool last;
    do {
      NeedBits(3);
      last = ReadBits(1);
      switch (ReadBits(2)) {
        case 0: Stored(); break;
        case 1: Codes(owner_.fixedLit_, owner_.fixedDist_, msg::BadBlock); break;
        case 2: Dynamic(); break;
        default: throw E_RAISE(msg::BadBlock);
      }
    } while (!last);
    Hand();
    owner_.inputUsed_ = totalRead_ - static_cast<uint64_t>(inEnd_ - in_) - (bl_ / 8 - overread_);
    return written_;
  }

 private:
  // ---- input

  void FillInput() {
    const size_t keep = static_cast<size_t>(inEnd_ - in_);
    std::memmove(inBase_, in_, keep);
    uint8_t* end = inBase_ + keep;
    while (!eof_ && end < inBase_ + kInChunk) {
      const size_t n = src_.Read(end, static_cast<size_t>(inBase_ + kInChunk - end));
      if (!n) eof_ = true;
      end += n;
      totalRead_ += n;
    }
    in_ = inBase_;
    inEnd_ = end;
  }

  // Makes n (<= 32) bits valid. Past the end of the input zero bytes are counted in as padding:
  // look-ups may peek beyond the last code, but consuming padding fails (DropBits).
  void NeedBits(unsigned n) {
    if (bl_ < n) Refill(n);
  }

  // The check above stays inline in every caller; the refill itself is shared.
  __attribute__((noinline)) void Refill(unsigned n) {
    if (inEnd_ - in_ >= 8) {
      // A whole word at hand: tops the buffer up to 56..63 bits at once, as the fast loop does.
      RefillWord(bb_, bl_, in_);
      return;
    }
    while (bl_ < n) {
      if (in_ == inEnd_ && !eof_) FillInput();
      if (in_ < inEnd_) {
        bb_ |= static_cast<uint64_t>(*in_++) << bl_;
      } else {
        if (++overread_ > 8) throw E_RAISE(msg::BadBlock);
        bb_ &= (uint64_t{1} << bl_) - 1;
      }
      bl_ += 8;
    }
  }

  uint32_t PeekBits(unsigned n) const { return static_cast<uint32_t>(bb_ & ((uint64_t{1} << n) - 1)); }

  void DropBits(unsigned n) {
    bb_ >>= n;
    bl_ -= n;
    if (overread_ * 8 > bl_) throw E_RAISE(msg::BadBlock);  // the input ended inside the stream
  }

  uint32_t ReadBits(unsigned n) {
    NeedBits(n);
    const uint32_t v = PeekBits(n);
    DropBits(n);
    return v;
  }

  // One code-length symbol with its repeat bits (at most 7 + 7): the symbol from bit 8 up, the
  // repeat count below.
  unsigned CodeLengthSymbol() {
    NeedBits(14);
    const uint32_t e = owner_.codeLengths_.entries[PeekBits(kCodeLengthWidth)];
    if (e & kHuffInvalid) throw E_RAISE(msg::IncompleteCodeSet);
    const unsigned v = BasePlusExtra(e, bb_);
    DropBits(SymbolBits(e));
    return v;
  }

  // One symbol of a literal/length or distance table, extra bits included. Returns its entry;
  // `value` gets the literal, length or distance.
  uint32_t SymbolSlow(const HuffmanTable& table, int failCode, unsigned& value) {
    NeedBits(15 + 13);
    uint32_t e = table.entries[PeekBits(table.width)];
    if (e & kHuffLink) {
      DropBits(SymbolBits(e));
      e = table.entries[HuffValue(e) + PeekBits(HuffExtra(e))];
    }
    if (e & kHuffInvalid) throw E_RAISE(failCode);
    value = BasePlusExtra(e, bb_);
    DropBits(SymbolBits(e));
    return e;
  }

  // ---- output

  // Hands the output gathered since the last call to the sink.
  void Hand() {
    const size_t n = static_cast<size_t>(op_ - pending_);
    if (!n) return;
    if (n > limit_ - written_) throw E_RAISE(msg::BadBlock);
    sink_.Write(pending_, n);
    written_ += n;
    pending_ = op_;
  }

  // Hands the output over and keeps the last 32 KB as the window in front of the free space.
  void Flush() {
    Hand();
    std::memmove(outBase_, op_ - kDeflateWindow, kDeflateWindow);
    owner_.windowDirty_ = true;
    op_ = pending_ = outBase_ + kDeflateWindow;
  }

  // ---- blocks

  void Stored() {
    DropBits(bl_ % 8);
    NeedBits(32);
    const uint32_t len = ReadBits(16), nlen = ReadBits(16);
    if (len != (~nlen & 0xFFFF)) throw E_RAISE(msg::BadBlock);
    size_t left = len;
    // Whole bytes still in the bit buffer come first.
    while (left && bl_ >= 8) {
      if (outEnd_ == op_) Flush();
      *op_++ = static_cast<uint8_t>(bb_);
      DropBits(8);
      --left;
    }
    if (!left) return;
    bb_ = 0;  // empty now; drop the look-ahead so the bytes below are not counted twice
    while (left) {
      if (in_ == inEnd_) {
        FillInput();
        if (in_ == inEnd_) throw E_RAISE(msg::BadBlock);
      }
      if (outEnd_ == op_) Flush();
      size_t n = std::min({left, static_cast<size_t>(inEnd_ - in_), static_cast<size_t>(outEnd_ - op_)});
      std::memcpy(op_, in_, n);
      op_ += n;
      in_ += n;
      left -= n;
    }
  }

  void Dynamic() {
    NeedBits(14);
    const unsigned nlit = ReadBits(5) + 257, ndist = ReadBits(5) + 1, nclen = ReadBits(4) + 4;
    if (nlit > 288 || ndist > 32) throw E_RAISE(msg::BadLengths);

    uint8_t clen[19] = {};
    for (unsigned i = 0; i < nclen; ++i) clen[kCodeLengthOrder[i]] = static_cast<uint8_t>(ReadBits(3));
    if (BuildDeflateTable(clen, 19, kCodeLengthPayloads.data(), kCodeLengthWidth, owner_.codeLengths_) !=
        kHuffComplete)
      throw E_RAISE(msg::IncompleteCodeSet);

    uint8_t lens[288 + 32 + 8];  // runs are stored a word at a time and may write 7 bytes past
    const unsigned n = nlit + ndist;
    unsigned i = 0;
    uint8_t prev = 0;
    // One code-length symbol: the symbol from bit 8 up, the repeat count below.
    auto apply = [&](unsigned v) {
      const unsigned sym = v >> 8, rep = v & 0xFF;
      if (sym < 16) {
        lens[i++] = prev = static_cast<uint8_t>(sym);
        return;
      }
      uint8_t value = 0;
      if (sym == 16)
        value = prev;
      else
        prev = 0;
      if (rep > n - i) throw E_RAISE(msg::IncompleteCodeSet);
      // Runs are short: whole words, not a call; bytes past the run are written over next or
      // lie beyond the lengths read.
      const uint64_t word = value * uint64_t{0x0101010101010101};
      for (unsigned k = 0; k < rep; k += 8) Store64(lens + i + k, word);
      i += rep;
    };
    {
      // While 8 bytes of input are left no read needs a check, and the bit buffer lives in
      // locals: the length stores could alias the members and would send them to memory.
      uint64_t bb = bb_;
      unsigned bl = bl_;
      const uint8_t* in = in_;
      const uint8_t* const end = inEnd_;
      const uint32_t* const table = owner_.codeLengths_.entries.data();
      while (i < n && end - in >= 8) {
        if (bl < 14) RefillWord(bb, bl, in);
        const uint32_t e = table[bb & kCodeLengthMask];
        if (e & kHuffInvalid) throw E_RAISE(msg::IncompleteCodeSet);
        const unsigned v = BasePlusExtra(e, bb);
        bb >>= SymbolBits(e);
        bl -= SymbolBits(e);
        apply(v);
      }
      bb_ = bb;
      bl_ = bl;
      in_ = in;
    }
    while (i < n) apply(CodeLengthSymbol());

    if (BuildDeflateTable(lens, nlit, kPayloads.lit.data(), kLitWidth, owner_.lit_) != kHuffComplete ||
        BuildDeflateTable(lens + nlit, ndist, kPayloads.dist.data(), kDistWidth, owner_.dist_) != kHuffComplete)
      throw E_RAISE(msg::IncompleteCodeSet);
    Codes(owner_.lit_, owner_.dist_, msg::IncompleteCodeSet);
  }

  // Literal/length and distance codes until the end of the block.
  void Codes(const HuffmanTable& lit, const HuffmanTable& dist, int failCode) {
    for (;;) {
      if (outEnd_ - op_ < kFastOut) Flush();
      if (inEnd_ - in_ < kFastIn && !eof_) FillInput();
      if (inEnd_ - in_ >= kFastIn) {
        if (FastCodes(lit, dist, failCode)) return;
      } else if (SlowCode(lit, dist, failCode)) {
        return;
      }
    }
  }

  // One code with every read checked; for the last bytes of the input. True at the end of block.
  bool SlowCode(const HuffmanTable& lit, const HuffmanTable& dist, int failCode) {
    unsigned length, distance;
    const uint32_t e = SymbolSlow(lit, failCode, length);
    if (e & kHuffLiteral) {
      *op_++ = static_cast<uint8_t>(length);
      return false;
    }
    if (e & kHuffEnd) return true;
    SymbolSlow(dist, failCode, distance);
    const uint8_t* from = op_ - distance;
    if (distance >= 8) {
      // Word copies, each reading bytes already written; Codes leaves kFastOut bytes of room,
      // so running up to 7 bytes past the match is harmless.
      for (unsigned i = 0; i < length; i += 8) Store64(op_ + i, Load64(from + i));
    } else {
      for (unsigned i = 0; i < length; ++i) op_[i] = from[i];
    }
    op_ += length;
    return false;
  }

  // Decodes while a whole step fits in the input and output buffers, so no step checks a bound.
  // True at the end of block; false when a buffer margin was reached. Compiled twice: where
  // the processor has BMI2 its shifts and masks take one instruction each.
  bool FastCodes(const HuffmanTable& lit, const HuffmanTable& dist, int failCode) {
#if PARCELON_INFLATE_BMI2
    static const bool bmi2 = __builtin_cpu_supports("bmi2");
    if (bmi2 && !plainLoopOnly.load(std::memory_order_relaxed)) return FastCodesBmi2(lit, dist, failCode);
#endif
    return FastCodesPlain(lit, dist, failCode);
  }
  bool FastCodesPlain(const HuffmanTable& lit, const HuffmanTable& dist, int failCode);
#if PARCELON_INFLATE_BMI2
  __attribute__((target("bmi2"))) bool FastCodesBmi2(const HuffmanTable& lit, const HuffmanTable& dist,
                                                      int failCode);
#endif
  template <bool kBmi2>
  inline __attribute__((always_inline)) bool FastCodesBody(const HuffmanTable& litTable,
                                                           const HuffmanTable& distTable, int failCode);

  Inflater& owner_;
  EntryInput& src_;
  EntryOutput& sink_;
  const uint64_t limit_;

  uint8_t* inBase_;
  const uint8_t* in_;
  const uint8_t* inEnd_;
  bool eof_ = false;  // nothing more to read into the buffer
  uint64_t totalRead_ = 0;
  uint64_t bb_ = 0;        // bit buffer
  unsigned bl_ = 0;        // valid bits in it, padding included
  unsigned overread_ = 0;  // zero bytes counted in past the end of the input

  uint8_t* outBase_;
  uint8_t* op_;       // next output byte
  uint8_t* pending_;  // first byte not yet handed to the sink
  uint8_t* outEnd_;
  uint64_t written_ = 0;
};

bool InflateRun::FastCodesPlain(const HuffmanTable& lit, const HuffmanTable& dist, int failCode) {
  return FastCodesBody<false>(lit, dist, failCode);
}

#if PARCELON_INFLATE_BMI2
bool InflateRun::FastCodesBmi2(const HuffmanTable& lit, const HuffmanTable& dist, int failCode) {
  return FastCodesBody<true>(lit, dist, failCode);
}
#endif

template <bool kBmi2>
bool InflateRun::FastCodesBody(const HuffmanTable& litTable, const HuffmanTable& distTable, int failCode) {
  const uint8_t* in = in_;
  const uint8_t* const inLimit = inEnd_ - kFastIn;
  uint8_t* op = op_;
  uint8_t* const outLimit = outEnd_ - kFastOut;
  uint64_t bb = bb_;
  unsigned bl = bl_;
  const uint32_t* const lt = litTable.entries.data();
  const uint32_t* const dt = distTable.entries.data();
  bool ended = false;

  // Whole entries are subtracted from `bl`, which leaves borrows above bit 5 (only its low 6
  // bits count) but saves masking the drop count out first.
  auto refill = [&] { RefillWord(bb, bl, in); };
  // Drops all of an entry's bits (code and extra bits) with one shift: bits 5-7 of an entry
  // are zero, so `& 63` costs nothing (the shift instruction masks its count that way itself).
  auto drop = [&](uint32_t e) {
    bb >>= e & 63;
    bl -= e;
  };
  // Follows a link entry into its sub-table.
  auto follow = [&](const uint32_t* table, uint32_t link) {
    drop(link);
    return table[HuffValue(link) + LowBits<kBmi2>(bb, HuffExtra(link))];
  };

  // Bit budget: every path refills right after its last look-up, so each step starts with at
  // least 56 valid bits and the next literal/length entry in hand. A refill leaves all 64 bits
  // of the buffer true stream bits (beyond the valid count they come from the word it loaded),
  // so a look-up may use bits past the valid count that the refill has not counted yet.
  // A match needs at most 15 + 5 (length) + 15 + 13 (distance) = 48 bits: no refill between
  // its two codes; the distance look-up issues as soon as the length's bits are gone, its value
  // computed alongside; and the next look-up takes the 16 or more true bits left, ahead of the
  // refill, which thus stays off the chain of dependent look-ups. Entries that are not a
  // literal or a plain length (links, end of block, invalid) share one test on the common path.
  constexpr uint32_t kExceptional = kHuffLink | kHuffEnd | kHuffInvalid;
  refill();
  uint32_t e = lt[bb & kLitMask];
  for (;;) {
    if (in > inLimit || op > outLimit) break;
    // A step takes at most 7 input bytes and writes at most 258 bytes: this many steps fit
    // without checking either margin.
    ptrdiff_t steps = 1 + std::min((inLimit - in) / 7, (outLimit - op) / 258);
    do {
      if (e & kHuffLiteral) {
        // Up to three literals: 3 x 15 bits leave the 11 the next primary look-up needs.
        drop(e);
        *op++ = static_cast<uint8_t>(HuffValue(e));
        e = lt[bb & kLitMask];
        if (e & kHuffLiteral) {
          drop(e);
          *op++ = static_cast<uint8_t>(HuffValue(e));
          e = lt[bb & kLitMask];
          if (e & kHuffLiteral) {
            drop(e);
            *op++ = static_cast<uint8_t>(HuffValue(e));
            e = lt[bb & kLitMask];
          }
        }
        refill();
        continue;
      }
      if (e & kExceptional) [[unlikely]] {
        if (e & kHuffLink) {
          e = follow(lt, e);
          if (e & kHuffLiteral) {
            drop(e);
            *op++ = static_cast<uint8_t>(HuffValue(e));
            e = lt[bb & kLitMask];
            refill();
            continue;
          }
        }
        if (e & (kHuffEnd | kHuffInvalid)) {
          if (e & kHuffInvalid) throw E_RAISE(failCode);
          drop(e);
          ended = true;
          goto done;
        }
      }
      uint64_t saved = bb;
      drop(e);
      uint32_t d = dt[bb & kDistMask];
      const unsigned length = BasePlusExtra<kBmi2>(e, saved);
      if (d & kExceptional) [[unlikely]] {
        if (d & kHuffLink) d = follow(dt, d);
        if (d & kHuffInvalid) throw E_RAISE(failCode);
      }
      saved = bb;
      drop(d);
      e = lt[bb & kLitMask];
      refill();
      const unsigned distance = BasePlusExtra<kBmi2>(d, saved);

      // The window always holds 32 KB before op, so the source is in the buffer. Copies run in
      // whole words and may overrun the match by up to 31 bytes (kFastOut leaves room).
      const uint8_t* from = op - distance;
      uint8_t* to = op;
      op += length;
      // Distances of 16 and more are most matches; the hints lay that path and the plain length
      // and distance out straight, which lets the refill's load issue ahead of the copy.
      if (distance >= 16) [[likely]] {
        // Each 16-byte block's source lies wholly before it.
        Copy16(to, from);
        Copy16(to + 16, from + 16);
        to += 32;
        from += 32;
        while (to < op) {
          Copy16(to, from);
          Copy16(to + 16, from + 16);
          to += 32;
          from += 32;
        }
      } else if (distance >= 8) {
        Store64(to, Load64(from));
        Store64(to + 8, Load64(from + 8));
        Store64(to + 16, Load64(from + 16));
        Store64(to + 24, Load64(from + 24));
        to += 32;
        from += 32;
        while (to < op) {
          Store64(to, Load64(from));
          Store64(to + 8, Load64(from + 8));
          to += 16;
          from += 16;
        }
      } else if (distance == 1) {
        CopyDistanceOne(to, op);
      } else {
        CopyShortDistance(to, distance, op);
      }
    } while (--steps);
  }

done:
  in_ = in;
  op_ = op;
  bb_ = bb;
  bl_ = bl & 63;
  return ended;
}

// The buffers are left uninitialised, so a small entry makes resident only the pages it uses;
// the window alone must start zeroed.
Inflater::Inflater() : inBuf_(new uint8_t[kInChunk]), outBuf_(new uint8_t[kDeflateWindow + kInflateOutChunk + kOutSlack]) {
  std::memset(outBuf_.get(), 0, kDeflateWindow);
  uint8_t lens[288];
  std::memset(lens, 8, 144);
  std::memset(lens + 144, 9, 112);
  std::memset(lens + 256, 7, 24);
  std::memset(lens + 280, 8, 8);
  BuildDeflateTable(lens, 288, kPayloads.lit.data(), kLitWidth, fixedLit_);
  std::memset(lens, 5, 32);
  BuildDeflateTable(lens, 32, kPayloads.dist.data(), kDistWidth, fixedDist_);
}

uint64_t Inflater::Inflate(EntryInput& in, EntryOutput& out, uint64_t outputLimit) {
  inputUsed_ = 0;
  InflateRun run(*this, in, out, outputLimit);
  return run.Run();
}

uint64_t Inflate(EntryInput& in, EntryOutput& out, uint64_t outputLimit) {
  Inflater inflater;
  return inflater.Inflate(in, out, outputLimit);
}

void SetInflateLoop(InflateLoop loop) { plainLoopOnly.store(loop == InflateLoop::Plain, std::memory_order_relaxed); }

}  // namespace engine
