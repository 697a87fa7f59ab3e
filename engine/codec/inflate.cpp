#include "engine/codec/inflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "engine/messages.h"

namespace engine {

static_assert(std::endian::native == std::endian::little, "the bit buffer is filled by word loads");

#if defined(__x86_64__) && defined(__GNUC__)
#define PARCELON_INFLATE_BMI2 1
#else
#define PARCELON_INFLATE_BMI2 0
#endif

namespace {

constexpr size_t kWindow = 32768;      // history a distance can reach
constexpr size_t kOutChunk = 1 << 20;  // output gathered between writes to the sink
constexpr size_t kOutSlack = 64;       // word copies may run a little past a match's end
constexpr size_t kInChunk = 256 * 1024;

// The fast loop runs while a whole step fits: one refill of 8 bytes of input, and three
// literals or a 258-byte match plus the copy overrun of output. The input margin is exactly
// that one load (a step that refilled twice would need 15): any more leaves the last bytes of
// every stream to the slow path, which for entries of a few hundred bytes is most of the codes.
constexpr ptrdiff_t kFastIn = 8;
constexpr ptrdiff_t kFastOut = 3 + 258 + 32;

// Primary lookup widths: wide enough that nearly every code is found in one look-up.
constexpr unsigned kLitWidth = 11, kDistWidth = 8, kCodeLengthWidth = 7;

struct Payloads {
  std::array<uint32_t, 288> lit{};
  std::array<uint32_t, 32> dist{};
};

constexpr Payloads MakePayloads() {
  Payloads p;
  for (unsigned s = 0; s < 256; ++s) p.lit[s] = HuffPayload(s, 0, kHuffLiteral);
  p.lit[256] = HuffPayload(0, 0, kHuffEnd);
  unsigned base = 3;
  for (unsigned i = 0; i < 28; ++i) {
    const unsigned extra = i < 8 ? 0 : (i - 4) / 4;
    p.lit[257 + i] = HuffPayload(base, extra);
    base += 1u << extra;
  }
  p.lit[285] = HuffPayload(258);
  p.lit[286] = p.lit[287] = kHuffInvalid;
  base = 1;
  for (unsigned i = 0; i < 30; ++i) {
    const unsigned extra = i < 4 ? 0 : (i - 2) / 2;
    p.dist[i] = HuffPayload(base, extra);
    base += 1u << extra;
  }
  p.dist[30] = p.dist[31] = kHuffInvalid;
  return p;
}

constexpr Payloads kPayloads = MakePayloads();

constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The smallest multiple of a distance 2..7 that is at least 8.
constexpr uint8_t kPatternPeriod[8] = {0, 8, 8, 9, 8, 10, 12, 14};

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

}  // namespace

// The state of one stream. Bits are taken least significant first from a 64-bit buffer. The
// bits above the valid count are either zero or the true bits of the bytes at `in_` (word
// refills load ahead), so OR-ing those bytes in again is harmless.
class InflateRun {
 public:
  InflateRun(Inflater& owner, EntryInput& in, EntryOutput& out, uint64_t limit)
      : owner_(owner), src_(in), sink_(out), limit_(limit) {
    inBase_ = owner.inBuf_.data();
    in_ = inEnd_ = inBase_;
    outBase_ = owner.outBuf_.data();
    // What a distance before the first byte reaches. Streams that never slid the window left
    // it as they found it, so small entries pay nothing here.
    if (owner.windowDirty_) std::memset(outBase_, 0, kWindow);
    owner.windowDirty_ = false;
    op_ = pending_ = outBase_ + kWindow;
    outEnd_ = outBase_ + kWindow + kOutChunk;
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
    in_ = inBase_;
    inEnd_ = inBase_ + keep;
    while (!eof_ && inEnd_ < inBase_ + kInChunk) {
      const size_t n = src_.Read(inEnd_, static_cast<size_t>(inBase_ + kInChunk - inEnd_));
      if (!n) eof_ = true;
      inEnd_ += n;
      totalRead_ += n;
    }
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
      bb_ |= Load64(in_) << bl_;
      in_ += (63 - bl_) >> 3;
      bl_ |= 56;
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

  // Decodes one code of `table` (codes of at most 15 bits).
  uint32_t DecodeSlow(const HuffmanTable& table, int failCode) {
    NeedBits(15);
    unsigned len;
    const uint32_t e = table.Decode(static_cast<uint32_t>(bb_), len);
    if (e & kHuffInvalid) throw E_RAISE(failCode);
    DropBits(len);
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
    std::memmove(outBase_, op_ - kWindow, kWindow);
    owner_.windowDirty_ = true;
    op_ = pending_ = outBase_ + kWindow;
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
    if (BuildHuffmanTables(clen, 19, nullptr, kCodeLengthWidth, owner_.codeLengths_) != kHuffComplete)
      throw E_RAISE(msg::IncompleteCodeSet);

    uint8_t lens[288 + 32 + 8];  // runs are stored a word at a time and may write 7 bytes past
    const unsigned n = nlit + ndist;
    unsigned i = 0;
    uint8_t prev = 0;
    while (i < n) {
      const unsigned sym = HuffValue(DecodeSlow(owner_.codeLengths_, msg::IncompleteCodeSet));
      if (sym < 16) {
        lens[i++] = prev = static_cast<uint8_t>(sym);
        continue;
      }
      unsigned rep;
      uint8_t value = 0;
      if (sym == 16) {
        rep = 3 + ReadBits(2);
        value = prev;
      } else if (sym == 17) {
        rep = 3 + ReadBits(3);
        prev = 0;
      } else {
        rep = 11 + ReadBits(7);
        prev = 0;
      }
      if (rep > n - i) throw E_RAISE(msg::IncompleteCodeSet);
      // Runs are short: whole words, not a call; bytes past the run are written over next or
      // lie beyond the lengths read.
      const uint64_t word = value * uint64_t{0x0101010101010101};
      for (unsigned k = 0; k < rep; k += 8) Store64(lens + i + k, word);
      i += rep;
    }

    if (BuildHuffmanTables(lens, nlit, kPayloads.lit.data(), kLitWidth, owner_.lit_) != kHuffComplete ||
        BuildHuffmanTables(lens + nlit, ndist, kPayloads.dist.data(), kDistWidth, owner_.dist_) !=
            kHuffComplete)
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
    uint32_t e = DecodeSlow(lit, failCode);
    if (e & kHuffLiteral) {
      *op_++ = static_cast<uint8_t>(HuffValue(e));
      return false;
    }
    if (e & kHuffEnd) return true;
    const unsigned length = HuffValue(e) + ReadBits(HuffExtra(e));
    e = DecodeSlow(dist, failCode);
    const unsigned distance = HuffValue(e) + ReadBits(HuffExtra(e));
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
    if (bmi2) return FastCodesBmi2(lit, dist, failCode);
#endif
    return FastCodesPlain(lit, dist, failCode);
  }
  bool FastCodesPlain(const HuffmanTable& lit, const HuffmanTable& dist, int failCode);
#if PARCELON_INFLATE_BMI2
  __attribute__((target("bmi2"))) bool FastCodesBmi2(const HuffmanTable& lit, const HuffmanTable& dist,
                                                      int failCode);
#endif
  inline __attribute__((always_inline)) bool FastCodesBody(const HuffmanTable& litTable,
                                                           const HuffmanTable& distTable, int failCode);

  Inflater& owner_;
  EntryInput& src_;
  EntryOutput& sink_;
  const uint64_t limit_;

  uint8_t* inBase_;
  const uint8_t* in_;
  uint8_t* inEnd_;
  bool eof_ = false;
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
  return FastCodesBody(lit, dist, failCode);
}

#if PARCELON_INFLATE_BMI2
bool InflateRun::FastCodesBmi2(const HuffmanTable& lit, const HuffmanTable& dist, int failCode) {
  return FastCodesBody(lit, dist, failCode);
}
#endif

bool InflateRun::FastCodesBody(const HuffmanTable& litTable, const HuffmanTable& distTable, int failCode) {
  const uint8_t* in = in_;
  const uint8_t* const inLimit = inEnd_ - kFastIn;
  uint8_t* op = op_;
  uint8_t* const outLimit = outEnd_ - kFastOut;
  uint64_t bb = bb_;
  unsigned bl = bl_;
  const uint32_t* const lt = litTable.entries.data();
  const uint32_t* const dt = distTable.entries.data();
  const uint64_t litMask = (uint64_t{1} << litTable.width) - 1;
  const uint64_t distMask = (uint64_t{1} << distTable.width) - 1;
  bool ended = false;

  // Tops the bit buffer up to 56..63 bits with one unaligned load, no branch.
  // Only the low 6 bits of `bl` count: whole entries are subtracted from it, which leaves
  // borrows above bit 5 but saves masking the drop count out first.
  auto refill = [&] {
    bb |= Load64(in) << (bl & 63);
    in += (~bl & 63) >> 3;
    bl |= 56;
  };
  // Drops an entry's code bits. Bits 5-7 of an entry are zero, so `& 63` costs nothing: the
  // shift instruction masks its count that way itself.
  auto dropCode = [&](uint32_t e) {
    bb >>= e & 63;
    bl -= e;
  };
  // Base value plus extra bits of a length or distance entry: code and extra bits leave the
  // buffer in one shift.
  // In such an entry bits 12-15 are clear, so the low byte of e + (e >> 8) is code length plus
  // extra bits (at most 15 + 13): the buffer shift needs no masking on the dependent path.
  auto baseAndExtra = [&](uint32_t e) {
    const uint32_t total = e + (e >> 8);
    const uint64_t saved = bb;
    bb >>= total & 63;
    bl -= total;
    const unsigned v = static_cast<unsigned>((saved & ((uint64_t{1} << (total & 31)) - 1)) >> (e & 31));
    return HuffValue(e) + v;
  };

  // Bit budget: every path refills right after its last look-up, so each step starts with at
  // least 56 valid bits and the next literal/length entry in hand. A match needs at most
  // 15 + 5 (length) + 15 + 13 (distance) = 48 of them: no refill between its two codes, and
  // the distance look-up issues as soon as the length's bits are gone. Entries that are not a
  // literal or a plain length (links, end of block, invalid) share one test on the common path.
  constexpr uint32_t kExceptional = kHuffLink | kHuffEnd | kHuffInvalid;
  refill();
  uint32_t e = lt[bb & litMask];
  while (in <= inLimit && op <= outLimit) {
    if (e & kHuffLiteral) {
      // Up to three literals: 3 x 15 bits leave the 11 the next primary look-up needs.
      dropCode(e);
      *op++ = static_cast<uint8_t>(HuffValue(e));
      e = lt[bb & litMask];
      if (e & kHuffLiteral) {
        dropCode(e);
        *op++ = static_cast<uint8_t>(HuffValue(e));
        e = lt[bb & litMask];
        if (e & kHuffLiteral) {
          dropCode(e);
          *op++ = static_cast<uint8_t>(HuffValue(e));
          e = lt[bb & litMask];
        }
      }
      refill();
      continue;
    }
    if (e & kExceptional) {
      if (e & kHuffLink) {
        dropCode(e);
        e = lt[HuffValue(e) + (bb & ((uint64_t{1} << HuffExtra(e)) - 1))];
        if (e & kHuffLiteral) {
          dropCode(e);
          *op++ = static_cast<uint8_t>(HuffValue(e));
          e = lt[bb & litMask];
          refill();
          continue;
        }
      }
      if (e & (kHuffEnd | kHuffInvalid)) {
        if (e & kHuffInvalid) throw E_RAISE(failCode);
        dropCode(e);
        ended = true;
        break;
      }
    }
    const unsigned length = baseAndExtra(e);
    e = dt[bb & distMask];
    if (e & kExceptional) {
      if (e & kHuffLink) {
        dropCode(e);
        e = dt[HuffValue(e) + (bb & ((uint64_t{1} << HuffExtra(e)) - 1))];
      }
      if (e & kHuffInvalid) throw E_RAISE(failCode);
    }
    const unsigned distance = baseAndExtra(e);
    refill();
    e = lt[bb & litMask];

    // The window always holds 32 KB before op, so the source is in the buffer. Copies run in
    // whole words and may overrun the match by up to 31 bytes (kFastOut leaves room).
    const uint8_t* from = op - distance;
    uint8_t* to = op;
    op += length;
    if (distance >= 8) {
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
      const uint64_t v = *from * 0x0101010101010101ull;
      do {
        Store64(to, v);
        Store64(to + 8, v);
        to += 16;
      } while (to < op);
    } else {
      // Distances 2..7: word copies settle `distance` bytes each until the pattern covers a
      // period of 8 bytes or more; after that whole words repeat it.
      const ptrdiff_t period = kPatternPeriod[distance];
      uint8_t* const settled = to + period;
      do {
        Store64(to, Load64(from));
        to += distance;
        from += distance;
      } while (to < settled);
      from = to - period;
      while (to < op) {
        Store64(to, Load64(from));
        to += 8;
        from += 8;
      }
    }
  }

  in_ = in;
  op_ = op;
  bb_ = bb;
  bl_ = bl & 63;
  return ended;
}

Inflater::Inflater() : inBuf_(kInChunk), outBuf_(kWindow + kOutChunk + kOutSlack) {
  uint8_t lens[288];
  std::memset(lens, 8, 144);
  std::memset(lens + 144, 9, 112);
  std::memset(lens + 256, 7, 24);
  std::memset(lens + 280, 8, 8);
  BuildHuffmanTables(lens, 288, kPayloads.lit.data(), kLitWidth, fixedLit_);
  std::memset(lens, 5, 32);
  BuildHuffmanTables(lens, 32, kPayloads.dist.data(), kDistWidth, fixedDist_);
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

}  // namespace engine
