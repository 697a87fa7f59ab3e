/*
 * Decodes ZOO LZW data by expanding each code into a byte stack through prefix links, then
 * batching the bytes into 64 KiB chunks for the output. A clear resets only the width, the next
 * free code and prev_, and later strings overwrite the old slots. Run flushes the pending chunk on
 * normal and thrown exits and returns the bytes handed to the output.
 */
#include "engine/codec/zoo_lzw.h"

#include <algorithm>
#include <vector>

#include "engine/codec/bit_reader.h"
#include "engine/messages.h"

namespace engine {

namespace {

constexpr unsigned kZooClear = 256, kZooEnd = 257, kZooFirstFree = 258;
constexpr unsigned kZooMinWidth = 9, kZooMaxWidth = 13;
constexpr unsigned kZooTableSize = 1u << kZooMaxWidth;
constexpr size_t kZooOutChunk = 64 * 1024;
constexpr unsigned kZooNone = ~0u;

class ZooLzwRun {
 public:
  ZooLzwRun(EntryInput& in, EntryOutput& out, uint64_t limit)
      : bits_(in), sink_(out), limit_(limit), prefix_(kZooTableSize), suffix_(kZooTableSize), stack_(kZooTableSize) {
    buf_.reserve(kZooOutChunk);
    ResetTable();
  }

  uint64_t Run() {
    try {
      Decode();
    } catch (...) {
      Flush();
      throw;
    }
    Flush();
    return written_;
  }

 private:
  void ResetTable() {
    width_ = kZooMinWidth;
    nextFree_ = kZooFirstFree;
    prev_ = kZooNone;
  }

  void Decode() {
    while (emitted_ < limit_) {
      if (!bits_.NeedBits(width_)) return;  // the input ended without an end code
      unsigned code = bits_.PeekBits(width_);
      bits_.DropBits(width_);
      if (code == kZooEnd) return;
      if (code == kZooClear) {
        ResetTable();
        continue;
      }
      if (prev_ == kZooNone) {
        // The first code of a table is a plain byte.
        if (code > 0xFF) throw E_RAISE(msg::InvalidCode);
        prev_ = first_ = code;
        Emit(static_cast<uint8_t>(code));
        continue;
      }
      const unsigned incoming = code;
      size_t depth = 0;
      // Only the code equal to nextFree_ may be undefined. Example: with prev_ 65 and 258 free,
      // code 258 is written as 'AA'.
      if (code >= nextFree_) {
        // The string being defined right now: the previous one plus its own first byte.
        if (code > nextFree_) throw E_RAISE(msg::InvalidCode);
        stack_[depth++] = static_cast<uint8_t>(first_);
        code = prev_;
      }
      // Each string's prefix was defined before it, so the chain ends within the table size.
      while (code > 0xFF) {
        stack_[depth++] = suffix_[code];
        code = prefix_[code];
      }
      // first_ keeps the current string's first byte for the next added string and for the next
      // undefined code.
      first_ = code;
      stack_[depth++] = static_cast<uint8_t>(code);
      while (depth && emitted_ < limit_) Emit(stack_[--depth]);
      AddString(prev_, static_cast<uint8_t>(first_));
      prev_ = incoming;
    }
  }

  void AddString(unsigned prefix, uint8_t suffix) {
    if (nextFree_ >= kZooTableSize) return;  // full: no new strings until the next clear
    prefix_[nextFree_] = static_cast<uint16_t>(prefix);
    suffix_[nextFree_] = suffix;
    ++nextFree_;
    // Example: adding code 511 makes nextFree_ 512, which is 1<<9, so the next code is read with
    // 10 bits. Widening stops at 13 bits.
    if (nextFree_ >= (1u << width_) && width_ < kZooMaxWidth) ++width_;
  }

  void Emit(uint8_t b) {
    buf_.push_back(b);
    ++emitted_;
    if (buf_.size() == kZooOutChunk) Flush();
  }

  void Flush() {
    if (buf_.empty()) return;
    sink_.Write(buf_.data(), buf_.size());
    // written_ counts bytes handed to the sink and emitted_ counts bytes decoded, and Run returns
    // written_.
    written_ += buf_.size();
    buf_.clear();
  }

  BitReader bits_;
  EntryOutput& sink_;
  const uint64_t limit_;
  std::vector<uint16_t> prefix_;
  std::vector<uint8_t> suffix_, stack_;
  std::vector<uint8_t> buf_;
  unsigned width_ = kZooMinWidth, nextFree_ = kZooFirstFree;
  unsigned prev_ = kZooNone, first_ = 0;
  uint64_t emitted_ = 0, written_ = 0;
};

}  // namespace

uint64_t ZooLzwDecode(EntryInput& in, EntryOutput& out, uint64_t limit) {
  return ZooLzwRun(in, out, limit).Run();
}

}  // namespace engine
