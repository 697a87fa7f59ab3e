#include "engine/codec/arc_unlzw.h"

#include <cstring>
#include <vector>

#include "engine/codec/byte_reader.h"
#include "engine/messages.h"

namespace engine {

namespace {

constexpr unsigned kFirstWidth = 9;
constexpr unsigned kClearCode = 256;
constexpr unsigned kMethod8Bits = 12;
// A code is read as a 32-bit load at its first byte, so a group is read in place only when
// this many bytes follow it.
constexpr size_t kGroupSlack = 3;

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

// The hot loop keeps its state in locals: the decoded bytes it stores could otherwise alias
// every member, and the compiler would reload them after each byte.
class UnLzw {
 public:
  UnLzw(EntryInput& in, ArcOutput& out, unsigned maxBits)
      : in_(in), out_(out), maxBits_(maxBits), tableSize_(1u << maxBits), link_(tableSize_ + 1),
        length_(tableSize_ + 1), stack_(tableSize_) {
    // A byte's link leads to a code that links to itself: a chain that reaches a byte before
    // its end stays above the bytes, and Expand sees it.
    for (unsigned c = 0; c < 256; ++c) {
      length_[c] = 1;
      link_[c] = {static_cast<uint16_t>(tableSize_), static_cast<uint8_t>(c)};
    }
    link_[tableSize_] = {static_cast<uint16_t>(tableSize_), 0};
  }

  ByteReader& Input() { return in_; }

  void Run() {
    Link* const link = link_.data();
    uint16_t* const length = length_.data();
    const unsigned tableSize = tableSize_;
    unsigned free = kClearCode + 1, width = kFirstWidth, maxCode = (1u << kFirstWidth) - 1;
    Group group;
    unsigned offset = 0;

    int code = NextCode(group, offset, width);
    if (code < 0) return;
    if (code > 255) throw E_RAISE(msg::InvalidCode);
    unsigned prev = static_cast<unsigned>(code), prevLength = 1;
    uint8_t first = static_cast<uint8_t>(code);
    out_.Put(first);

    // Strings go straight into the output's room, committed when it runs short, when the
    // output is full, at the end and on failures.
    uint8_t* start = nullptr;
    uint8_t* o = nullptr;
    try {
      while (!out_.Full()) {
        start = o = out_.Space(ArcOutput::kMaxSpace);
        // Stop short of the end of the room by the longest string the table holds, or where
        // the output is full.
        const uint64_t room = static_cast<uint64_t>(out_.SpaceEnd() - start) - tableSize;
        const uint8_t* const stop = start + (out_.Left() < room ? out_.Left() : room);
        while (o < stop) {
          code = NextCode(group, offset, width);
          if (code < 0) return out_.Commit(static_cast<size_t>(o - start));
          if (code == static_cast<int>(kClearCode)) {
            free = kClearCode;
            width = kFirstWidth;
            maxCode = (1u << kFirstWidth) - 1;
            offset = group.starts;
            code = NextCode(group, offset, width);
            if (code < 0) return out_.Commit(static_cast<size_t>(o - start));
          }
          // Only the code about to be defined may be used ahead of its definition; it stands
          // for the previous string plus its first byte.
          if (code > static_cast<int>(free)) throw E_RAISE(msg::InvalidCode);
          const unsigned incoming = static_cast<unsigned>(code);
          const bool ahead = incoming == free;
          unsigned n = ahead ? prevLength + 1 : length[incoming];
          if (!Expand(link, tableSize, ahead ? prev : incoming, ahead, first, n, o)) n = ExpandByChain(incoming, ahead, prev, first, o);
          first = o[0];
          o += n;
          if (free < tableSize) {
            link[free] = {static_cast<uint16_t>(prev), first};
            length[free] = static_cast<uint16_t>(prevLength + 1);
            if (++free > maxCode) {
              ++width;
              maxCode = width == maxBits_ ? tableSize : (1u << width) - 1;
              offset = group.starts;
            }
          }
          prev = incoming;
          prevLength = n;
        }
        out_.Commit(static_cast<size_t>(o - start));
        start = o;
      }
    } catch (...) {
      out_.Commit(static_cast<size_t>(o - start));
      throw;
    }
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

  // Writes the `length` bytes of a string back to front at `to`: the string of `at`, followed
  // by `first` when `ahead`. False when the chain does not end on a byte after exactly that
  // many links: only a table reused after a clear through the code defined right behind it
  // gets there, and ExpandByChain decides.
  static bool Expand(const Link* link, unsigned tableSize, unsigned at, bool ahead, uint8_t first, unsigned length,
                     uint8_t* to) {
    if (length - 1 >= tableSize) return false;
    uint8_t* p = to + length - 1;
    if (ahead) *p-- = first;
    while (p > to) {
      const Link l = link[at];
      *p-- = l.suffix;
      at = l.prefix;
    }
    *to = static_cast<uint8_t>(at);
    return at <= 255;
  }

  // The string of `code` by following its chain to a byte; returns its length.
  unsigned ExpandByChain(unsigned code, bool ahead, unsigned prev, uint8_t first, uint8_t* to) {
    size_t depth = 0;
    unsigned at = code;
    if (ahead) {
      stack_[depth++] = first;
      at = prev;
    }
    while (at > 255) {
      // Damaged data can chain codes in a loop; no real string is longer than the table.
      if (depth >= tableSize_ - 1) throw E_RAISE(msg::StackOverflow);
      stack_[depth++] = link_[at].suffix;
      at = link_[at].prefix;
    }
    to[0] = static_cast<uint8_t>(at);
    for (size_t i = 0; i < depth; ++i) to[1 + i] = stack_[depth - 1 - i];
    return static_cast<unsigned>(depth + 1);
  }

  ByteReader in_;
  ArcOutput& out_;
  unsigned maxBits_;
  unsigned tableSize_;
  std::vector<Link> link_;
  std::vector<uint16_t> length_;  // string length of each code, as defined
  std::vector<uint8_t> stack_;
  uint8_t group_[16] = {};
};

}  // namespace

void ArcUnLzw(EntryInput& in, ArcOutput& out, unsigned maxBits, bool leadingBitsByte) {
  UnLzw lzw(in, out, maxBits);
  if (leadingBitsByte && lzw.Input().Next() != static_cast<int>(kMethod8Bits)) throw E_RAISE(msg::IncorrectBits);
  out.FlushAfter([&] { lzw.Run(); });
}

}  // namespace engine
