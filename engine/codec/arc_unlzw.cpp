#include "engine/codec/arc_unlzw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/codec/byte_reader.h"
#include "engine/codec/match_copy.h"
#include "engine/messages.h"

namespace engine {

namespace {

constexpr unsigned kFirstWidth = 9;
constexpr unsigned kClearCode = 256;
constexpr unsigned kMethod8Bits = 12;
// A code is read as a 32-bit load at its first byte, so a group is read in place only when
// this many bytes follow it.
constexpr size_t kGroupSlack = 3;
// Bounds of the decoded-bytes history, sized by the entry.
constexpr size_t kMinHistory = 64 * 1024, kMaxHistory = 1024 * 1024;
constexpr uint32_t kNowhere = UINT32_MAX;

// A string of the table: its last byte and the code of the string before it.
struct Link {
  uint16_t prefix = 0;
  uint8_t suffix = 0;
};

// A group of codes: its bytes and how many bit offsets in it start a whole code.
struct Group {
  const uint8_t* bytes = nullptr;
  unsigned starts = 0;
};

// Every string of the table is the previous string plus one byte, and both were just written
// one after the other: so each code remembers where its string stands in the history of
// decoded bytes and is copied from there. The bytes themselves sit in front of the history.
// A string that has left the history is rebuilt from its chain of links and remembered anew.
//
// A clear followed by the code 256 defines that code from the table before the clear, whose
// entries the next ones replace: its chain, and every chain through it, may then change under
// it. From there on strings are built from their chains only, as they stand.
//
// The hot loop keeps its state in locals: the decoded bytes it stores could otherwise alias
// every member, and the compiler would reload them after each string.
template <unsigned MaxBits>
class UnLzw {
 public:
  static constexpr unsigned kTableSize = 1u << MaxBits;
  // No string is longer than the table: its chain runs through distinct codes.
  static constexpr unsigned kMaxString = kTableSize;

  UnLzw(EntryInput& in, ArcOutput& out, uint64_t sizeHint)
      : in_(in), out_(out), link_(kTableSize + 1), length_(kTableSize + 1), at_(kTableSize + 1, kNowhere),
        stack_(kTableSize) {
    const size_t area = static_cast<size_t>(std::clamp<uint64_t>(sizeHint, kMinHistory, kMaxHistory));
    history_.resize(256 + area + kMaxString + kMatchCopyOverrun);
    keep_ = area / 8;
    // A byte's link leads to a code that links to itself: a chain that reaches a byte before
    // its end stays above the bytes, and ExpandLinks sees it.
    for (unsigned c = 0; c < 256; ++c) {
      history_[c] = static_cast<uint8_t>(c);
      at_[c] = c;
      length_[c] = 1;
      link_[c] = {static_cast<uint16_t>(kTableSize), static_cast<uint8_t>(c)};
    }
    link_[kTableSize] = {static_cast<uint16_t>(kTableSize), 0};
  }

  ByteReader& Input() { return in_; }

  void Run() {
    Link* const link = link_.data();
    uint16_t* const length = length_.data();
    uint32_t* const at = at_.data();
    uint8_t* const h = history_.data();
    uint8_t* const areaEnd = h + history_.size() - kMaxString - kMatchCopyOverrun;
    unsigned free = kClearCode + 1, width = kFirstWidth, maxCode = (1u << kFirstWidth) - 1;
    Group group;
    unsigned offset = 0;
    bool followLinks = false;

    int code = NextCode(group, offset, width);
    if (code < 0) return;
    if (code > 255) throw E_RAISE(msg::InvalidCode);
    unsigned prev = static_cast<unsigned>(code), prevLength = 1;
    uint8_t first = static_cast<uint8_t>(code);
    // Decoded bytes not yet handed to the output start at `handed`.
    uint8_t* handed = h + 256;
    uint8_t* o = handed;
    uint32_t prevAt = 256;
    *o++ = first;
    uint64_t left = out_.Left();
    try {
      while (static_cast<uint64_t>(o - handed) < left) {
        if (o >= areaEnd) {
          Slide(handed, o, prevAt);
          left = out_.Left();
        }
        code = NextCode(group, offset, width);
        if (code < 0) break;
        if (code == static_cast<int>(kClearCode)) {
          free = kClearCode;
          width = kFirstWidth;
          maxCode = (1u << kFirstWidth) - 1;
          offset = group.starts;
          code = NextCode(group, offset, width);
          if (code < 0) break;
          if (code == static_cast<int>(kClearCode)) followLinks = true;
        }
        // Only the code about to be defined may be used ahead of its definition; it stands
        // for the previous string plus its first byte.
        if (code > static_cast<int>(free)) throw E_RAISE(msg::InvalidCode);
        const unsigned incoming = static_cast<unsigned>(code);
        const bool ahead = incoming == free;
        unsigned n = ahead ? prevLength + 1 : length[incoming];
        const uint32_t from = ahead ? prevAt : at[incoming];
        if (followLinks) {
          n = ExpandByChain(incoming, ahead, prev, first, o);
        } else if (from != kNowhere) {
          CopyMatchFast(o, static_cast<size_t>(o - (h + from)), n);
        } else {
          if (!ExpandLinks(link, incoming, n, o)) n = ExpandByChain(incoming, false, prev, first, o);
          at[incoming] = static_cast<uint32_t>(o - h);
        }
        first = o[0];
        if (free < kTableSize) {
          link[free] = {static_cast<uint16_t>(prev), first};
          length[free] = static_cast<uint16_t>(prevLength + 1);
          at[free] = prevAt;
          if (++free > maxCode) {
            ++width;
            maxCode = width == MaxBits ? kTableSize : (1u << width) - 1;
            offset = group.starts;
          }
        }
        prev = incoming;
        prevLength = n;
        prevAt = static_cast<uint32_t>(o - h);
        o += n;
      }
    } catch (...) {
      out_.Write(handed, static_cast<size_t>(o - handed));
      throw;
    }
    out_.Write(handed, static_cast<size_t>(o - handed));
  }

 private:
  // Codes are read a group at a time: as many bytes as the width holds 8 codes. A new width or
  // a clear starts a new group, dropping what is left of the current one (as compress does).
  inline __attribute__((always_inline)) int NextCode(Group& group, unsigned& offset, unsigned width) {
    if (offset >= group.starts) {
      group = LoadGroup(width);
      if (!group.bytes) return -1;  // not even one whole code left
      offset = 0;
    }
    uint32_t w;
    std::memcpy(&w, group.bytes + (offset >> 3), 4);
    const int code = static_cast<int>((w >> (offset & 7)) & ((1u << width) - 1));
    offset += width;
    return code;
  }

  Group LoadGroup(unsigned width) {
    if (const uint8_t* p = in_.TakeInPlace(width, kGroupSlack)) return {p, 7 * width + 1};
    const size_t got = in_.Read(group_, width);
    if (got * 8 < width) return {};
    std::memset(group_ + got, 0, sizeof group_ - got);
    return {group_, static_cast<unsigned>(got) * 8 - (width - 1)};
  }

  // Hands the decoded bytes to the output and moves the last of them to the front of the
  // history; strings that were in the part let go are rebuilt when next used.
  void Slide(uint8_t*& handed, uint8_t*& o, uint32_t& prevAt) {
    out_.Write(handed, static_cast<size_t>(o - handed));
    uint8_t* const area = history_.data() + 256;
    const uint32_t shift = static_cast<uint32_t>(o - keep_ - area);
    std::memmove(area, o - keep_, keep_);
    o = handed = area + keep_;
    for (unsigned c = 256; c <= kTableSize; ++c)
      if (at_[c] != kNowhere) at_[c] = at_[c] >= 256 + shift ? at_[c] - shift : kNowhere;
    prevAt -= shift;  // the last string is shorter than what is kept
  }

  // Writes the `length` bytes of the string of `code` back to front at `to`, by its links.
  // False when the chain does not end on a byte after exactly that many links.
  static bool ExpandLinks(const Link* link, unsigned code, unsigned length, uint8_t* to) {
    if (length - 1 >= kMaxString) return false;
    uint8_t* p = to + length - 1;
    while (p > to) {
      const Link l = link[code];
      *p-- = l.suffix;
      code = l.prefix;
    }
    *to = static_cast<uint8_t>(code);
    return code <= 255;
  }

  // The string of `code` by following its chain to a byte, as it stands; returns its length.
  unsigned ExpandByChain(unsigned code, bool ahead, unsigned prev, uint8_t first, uint8_t* to) {
    size_t depth = 0;
    unsigned c = code;
    if (ahead) {
      stack_[depth++] = first;
      c = prev;
    }
    while (c > 255) {
      // Damaged data can chain codes in a loop; no real string is longer than the table.
      if (depth >= kTableSize - 1) throw E_RAISE(msg::StackOverflow);
      stack_[depth++] = link_[c].suffix;
      c = link_[c].prefix;
    }
    to[0] = static_cast<uint8_t>(c);
    for (size_t i = 0; i < depth; ++i) to[1 + i] = stack_[depth - 1 - i];
    return static_cast<unsigned>(depth + 1);
  }

  ByteReader in_;
  ArcOutput& out_;
  std::vector<Link> link_;
  std::vector<uint16_t> length_;  // string length of each code, as defined
  std::vector<uint32_t> at_;      // where each code's string stands in history_, or kNowhere
  std::vector<uint8_t> stack_;
  std::vector<uint8_t> history_;  // the 256 bytes, then the decoded bytes
  size_t keep_ = 0;               // decoded bytes kept when the history slides
  uint8_t group_[16] = {};
};

template <unsigned MaxBits>
void Decode(EntryInput& in, ArcOutput& out, bool leadingBitsByte) {
  UnLzw<MaxBits> lzw(in, out, out.Limit());
  if (leadingBitsByte && lzw.Input().Next() != static_cast<int>(kMethod8Bits)) throw E_RAISE(msg::IncorrectBits);
  out.FlushAfter([&] { lzw.Run(); });
}

}  // namespace

void ArcUnLzw(EntryInput& in, ArcOutput& out, unsigned maxBits, bool leadingBitsByte) {
  if (maxBits == 13)
    Decode<13>(in, out, leadingBitsByte);
  else
    Decode<12>(in, out, leadingBitsByte);
}

}  // namespace engine
