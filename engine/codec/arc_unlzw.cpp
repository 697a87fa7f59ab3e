#include "engine/codec/arc_unlzw.h"

#include <vector>

#include "engine/codec/byte_reader.h"
#include "engine/messages.h"

namespace engine {

namespace {

constexpr unsigned kFirstWidth = 9;
constexpr int kClearCode = 256;
constexpr unsigned kMethod8Bits = 12;

// A string of the table: its last byte and the code of the string before it.
struct Link {
  uint16_t prefix = 0;
  uint8_t suffix = 0;
};

class UnLzw {
 public:
  UnLzw(EntryInput& in, ArcOutput& out, unsigned maxBits)
      : in_(in), out_(out), maxBits_(maxBits), tableSize_(1u << maxBits), link_(tableSize_ + 1),
        length_(tableSize_ + 1), stack_(tableSize_) {
    for (unsigned c = 0; c < 256; ++c) length_[c] = 1;
  }

  ByteReader& Input() { return in_; }

  void Run() {
    int code = NextCode();
    if (code < 0) return;
    if (code > 255) throw E_RAISE(msg::InvalidCode);
    unsigned prev = static_cast<unsigned>(code), prevLength = 1;
    first_ = static_cast<uint8_t>(code);
    out_.Put(first_);
    while (!out_.Full()) {
      code = NextCode();
      if (code < 0) return;
      if (code == kClearCode) {
        free_ = kClearCode;
        clear_ = true;
        code = NextCode();
        if (code < 0) return;
      }
      // Only the code about to be defined may be used ahead of its definition.
      if (code > static_cast<int>(free_)) throw E_RAISE(msg::InvalidCode);
      const unsigned incoming = static_cast<unsigned>(code);
      unsigned length = incoming == free_ ? prevLength + 1 : length_[incoming];
      uint8_t* const to = out_.Space(tableSize_ + 1);
      if (!Expand(incoming, prev, length, to)) length = ExpandByChain(incoming, prev, to);
      first_ = to[0];
      out_.Commit(length);
      if (free_ < tableSize_) {
        link_[free_] = {static_cast<uint16_t>(prev), first_};
        length_[free_] = static_cast<uint16_t>(prevLength + 1);
        ++free_;
      }
      prev = incoming;
      prevLength = length;
    }
  }

 private:
  // Writes the string of `code` (`length` bytes by the table) back to front at `to`. False when
  // the chain does not end on a byte after exactly that many links: only a table reused after
  // a clear through the code defined right behind it gets there, and ExpandByChain decides.
  bool Expand(unsigned code, unsigned prev, unsigned length, uint8_t* to) const {
    if (length - 1 >= tableSize_) return false;
    uint8_t* p = to + length - 1;
    unsigned at = code;
    if (code == free_) {
      // The string being defined by this very code: the previous one plus its first byte.
      *p-- = first_;
      at = prev;
    }
    bool linked = true;
    while (p > to) {
      linked &= at > 255;
      const Link l = link_[at];
      *p-- = l.suffix;
      at = l.prefix;
    }
    *to = static_cast<uint8_t>(at);
    return linked && at <= 255;
  }

  // The string of `code` by following its chain to a byte; returns its length.
  unsigned ExpandByChain(unsigned code, unsigned prev, uint8_t* to) {
    size_t depth = 0;
    unsigned at = code;
    if (code == free_) {
      stack_[depth++] = first_;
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

  // Codes are read a group at a time: as many bytes as the width holds 8 codes. A new width or
  // a clear starts a new group, dropping what is left of the current one (as compress does).
  int NextCode() {
    if (clear_ || offset_ >= groupBits_ || free_ > maxCode_) {
      if (free_ > maxCode_) {
        ++width_;
        maxCode_ = width_ == maxBits_ ? tableSize_ : (1u << width_) - 1;
      }
      if (clear_) {
        width_ = kFirstWidth;
        maxCode_ = (1u << width_) - 1;
        clear_ = false;
      }
      size_t got = in_.Read(group_, width_);
      if (got * 8 < width_) return -1;  // not even one whole code left
      for (size_t i = got; i < sizeof group_; ++i) group_[i] = 0;
      offset_ = 0;
      groupBits_ = static_cast<unsigned>(got) * 8 - (width_ - 1);
    }
    const unsigned at = offset_ >> 3;
    uint32_t window = group_[at] | group_[at + 1] << 8 | static_cast<uint32_t>(group_[at + 2]) << 16;
    int code = static_cast<int>((window >> (offset_ & 7)) & ((1u << width_) - 1));
    offset_ += width_;
    return code;
  }

  ByteReader in_;
  ArcOutput& out_;
  unsigned maxBits_;
  unsigned tableSize_;
  std::vector<Link> link_;
  std::vector<uint16_t> length_;  // string length of each code, as defined
  std::vector<uint8_t> stack_;
  uint8_t first_ = 0;  // first byte of the last string written
  unsigned free_ = kClearCode + 1;
  unsigned width_ = kFirstWidth;
  unsigned maxCode_ = (1u << kFirstWidth) - 1;
  bool clear_ = false;
  uint8_t group_[16] = {};
  unsigned offset_ = 0, groupBits_ = 0;
};

}  // namespace

void ArcUnLzw(EntryInput& in, ArcOutput& out, unsigned maxBits, bool leadingBitsByte) {
  UnLzw lzw(in, out, maxBits);
  if (leadingBitsByte && lzw.Input().Next() != static_cast<int>(kMethod8Bits)) throw E_RAISE(msg::IncorrectBits);
  out.FlushAfter([&] { lzw.Run(); });
}

}  // namespace engine
