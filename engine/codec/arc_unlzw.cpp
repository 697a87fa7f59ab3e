#include "engine/codec/arc_unlzw.h"

#include <vector>

#include "engine/codec/byte_reader.h"
#include "engine/messages.h"

namespace engine {

namespace {

constexpr unsigned kFirstWidth = 9;
constexpr int kClearCode = 256;
constexpr unsigned kMethod8Bits = 12;

class UnLzw {
 public:
  UnLzw(EntryInput& in, ArcOutput& out, unsigned maxBits)
      : in_(in), out_(out), maxBits_(maxBits), tableSize_(1u << maxBits),
        prefix_(tableSize_), suffix_(tableSize_), stack_(tableSize_) {}

  ByteReader& Input() { return in_; }

  void Run() {
    int code = NextCode();
    if (code < 0) return;
    if (code > 255) throw E_RAISE(msg::InvalidCode);
    int prev = code;
    uint8_t first = static_cast<uint8_t>(code);
    out_.Put(first);
    while (!out_.Full()) {
      code = NextCode();
      if (code < 0) return;
      if (code == kClearCode) {
        free_ = kClearCode;
        clear_ = true;
        code = NextCode();
        if (code < 0) return;
      }
      const int incoming = code;
      size_t depth = 0;
      if (code >= static_cast<int>(free_)) {
        // Only the code about to be defined may be used ahead of its definition.
        if (code > static_cast<int>(free_)) throw E_RAISE(msg::InvalidCode);
        stack_[depth++] = first;
        code = prev;
      }
      while (code > 255) {
        // Damaged data can chain codes in a loop; no real string is longer than the table.
        if (depth >= tableSize_ - 1) throw E_RAISE(msg::StackOverflow);
        stack_[depth++] = suffix_[code];
        code = prefix_[code];
      }
      first = static_cast<uint8_t>(code);
      out_.Put(first);
      while (depth > 0) out_.Put(stack_[--depth]);
      if (free_ < tableSize_) {
        prefix_[free_] = static_cast<uint16_t>(prev);
        suffix_[free_] = first;
        ++free_;
      }
      prev = incoming;
    }
  }

 private:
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
  std::vector<uint16_t> prefix_;
  std::vector<uint8_t> suffix_;
  std::vector<uint8_t> stack_;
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
