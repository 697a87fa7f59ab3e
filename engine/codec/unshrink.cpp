/*
 * Decodes ZIP shrunk data by reading LZW codes and expanding each one by walking parent links back
 * to a byte, writing through an 8192-byte WindowOutput that stops at the entry's size. The code
 * table is held as parallel arrays (parent, last byte, child count) plus a free list, so a partial
 * clear can free leaf codes and hand them out again.
 */
#include "engine/codec/unshrink.h"

#include <vector>

#include "engine/codec/bit_reader.h"
#include "engine/codec/window_output.h"
#include "engine/messages.h"

namespace engine {
namespace {

constexpr int kShrinkMaxCodes = 8192;
constexpr int kShrinkFirstFree = 257;
constexpr unsigned kShrinkMaxWidth = 13;
constexpr int kShrinkControlCode = 256;
constexpr int kShrinkUnused = -1;

class Unshrinker {
 public:
  Unshrinker(EntryInput& in, EntryOutput& out, uint64_t size)
      : bits_(in), out_(out, kShrinkMaxCodes, size),
        parent_(kShrinkMaxCodes, kShrinkUnused), value_(kShrinkMaxCodes), children_(kShrinkMaxCodes, 0) {
    for (int c = 0; c < 256; ++c) value_[c] = static_cast<uint8_t>(c);
    for (int c = kShrinkFirstFree; c < kShrinkMaxCodes; ++c) freeList_.push_back(static_cast<uint16_t>(c));
    stack_.reserve(kShrinkMaxCodes);
  }

  void Run() {
    out_.FlushAfter([this] { Decode(); });
  }

 private:
  void Decode() {
    if (out_.Done()) return;  // an empty entry needs no codes
    if (!bits_.NeedBits(width_)) throw E_RAISE(msg::BadBlock);
    // The first code must be a literal byte, and it becomes prev, the string that the next new
    // entry extends.
    int prev = static_cast<int>(bits_.ReadBits(width_));
    if (prev > 255) throw E_RAISE(msg::BadBlock);
    uint8_t lastByte = static_cast<uint8_t>(prev);
    out_.Put(lastByte);

    while (!out_.Done() && bits_.NeedBits(width_)) {
      int code = static_cast<int>(bits_.ReadBits(width_));
      // Code 256 is followed by an operation of the same width: 1 widens codes by one bit and 2
      // frees the leaf codes.
      if (code == kShrinkControlCode) {
        if (!bits_.NeedBits(width_)) break;
        uint32_t op = bits_.ReadBits(width_);
        if (op == 1) {
          // The method stops at 13 bits; anything wider could only carry invalid codes.
          if (width_ == kShrinkMaxWidth) throw E_RAISE(msg::InvalidCode);
          ++width_;
        } else if (op == 2) {
          PartialClear();
        } else {
          throw E_RAISE(msg::BadBlock);
        }
        continue;
      }

      stack_.clear();
      int cur = code;
      // Example: after prev 65 ('A'), an undefined code 257 pushes 'A' and walks from 65, so 'AA'
      // is written and 257 becomes 'A' plus 'A'.
      if (code >= kShrinkFirstFree && parent_[code] == kShrinkUnused) {
        // The code being defined right now: the previous string plus its own first byte.
        Push(lastByte);
        cur = prev;
      }
      while (cur >= kShrinkFirstFree) {
        // A chain into a free entry (possible only in damaged data) has no string.
        if (parent_[cur] == kShrinkUnused) throw E_RAISE(msg::InvalidCode);
        Push(value_[cur]);
        cur = parent_[cur];
      }
      if (cur == kShrinkControlCode) throw E_RAISE(msg::InvalidCode);
      lastByte = static_cast<uint8_t>(cur);
      out_.Put(lastByte);
      for (size_t i = stack_.size(); i-- > 0;) out_.Put(stack_[i]);

      // Each code after the first defines prev plus the current string's first byte in the lowest
      // free slot, until the free list is used up.
      if (nextFree_ < kShrinkMaxCodes) {
        int slot = freeList_[nextFree_ - kShrinkFirstFree];
        ++nextFree_;
        parent_[slot] = prev;
        value_[slot] = lastByte;
        ++children_[prev];
      }
      prev = code;
    }
  }

  void Push(uint8_t b) {
    // The limit stops a chain that loops back on itself, which a reused code can form in damaged
    // data.
    if (stack_.size() >= kShrinkMaxCodes) throw E_RAISE(msg::StackOverflow);
    stack_.push_back(b);
  }

  // Frees every code that no other code extends; freed codes are reused lowest first.
  void PartialClear() {
    // Unused codes also have no children, so they are listed again. A code whose last child is
    // freed here keeps its own entry until the next clear. Storing leaves from the highest down,
    // just below nextFree_, puts them in ascending order: for leaves 300 and 400, 300 is handed
    // out first.
    std::vector<uint16_t> leaves;
    for (int c = kShrinkFirstFree; c < kShrinkMaxCodes; ++c)
      if (children_[c] == 0) leaves.push_back(static_cast<uint16_t>(c));
    nextFree_ = kShrinkMaxCodes;
    for (size_t i = leaves.size(); i-- > 0;) {
      int c = leaves[i];
      if (parent_[c] != kShrinkUnused) --children_[parent_[c]];
      parent_[c] = kShrinkUnused;
      value_[c] = 0;
      children_[c] = 0;
      --nextFree_;
      freeList_[nextFree_ - kShrinkFirstFree] = static_cast<uint16_t>(c);
    }
  }

  BitReader bits_;
  WindowOutput out_;
  unsigned width_ = 9;
  std::vector<int> parent_;
  std::vector<uint8_t> value_;
  std::vector<uint16_t> children_;
  std::vector<uint16_t> freeList_;  // codes 257..8191, the free ones from nextFree_ on
  int nextFree_ = kShrinkFirstFree;
  std::vector<uint8_t> stack_;
};

}  // namespace

void Unshrink(EntryInput& in, EntryOutput& out, uint64_t uncompressedSize) {
  Unshrinker(in, out, uncompressedSize).Run();
}

}  // namespace engine
