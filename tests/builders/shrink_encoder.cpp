#include "shrink_encoder.h"

#include "bit_writer.h"

namespace testenc {
namespace {

constexpr int kMaxCodes = 8192, kFirstFree = 257, kUnused = -1;

class Shrinker {
 public:
  Shrinker() : parent_(kMaxCodes, kUnused), value_(kMaxCodes), children_(kMaxCodes, 0),
               child_(size_t{kMaxCodes} * 256, 0) {
    for (int c = kFirstFree; c < kMaxCodes; ++c) free_.push_back(c);
  }

  std::vector<uint8_t> Run(const std::vector<uint8_t>& data, const ShrinkOptions& opt) {
    if (data.empty()) return {};
    Emit(data[0]);
    int prev = data[0];
    size_t pos = 1, sinceClear = 1;
    bool wantClear = false;
    while (pos < data.size()) {
      // The decoder defines (prev, first byte of this string) when it reads the next code.
      if (next_ < kMaxCodes) {
        int slot = free_[next_ - kFirstFree];
        ++next_;
        parent_[slot] = prev;
        value_[slot] = data[pos];
        ++children_[prev];
        int& link = child_[size_t(prev) * 256 + data[pos]];
        if (link == 0) link = slot;
      }
      int cur = data[pos];
      size_t len = 1;
      // A clear is only sent right after a literal, so the kept previous code is never freed.
      if (!wantClear) {
        while (pos + len < data.size()) {
          int c = child_[size_t(cur) * 256 + data[pos + len]];
          if (c == 0) break;
          cur = c;
          ++len;
        }
      }
      Emit(cur);
      prev = cur;
      pos += len;
      ++sinceClear;
      if (wantClear) {
        Emit(256);
        Emit(2);
        PartialClear();
        wantClear = false;
        sinceClear = 0;
      } else if ((opt.clearEvery && sinceClear >= opt.clearEvery) || next_ >= kMaxCodes - 1) {
        // Clear while one slot is left: the literal sent first takes it. Readers differ on a code
        // read with a full table (some refuse it), so the stream never has one.
        wantClear = true;
      }
    }
    return bits_.Finish();
  }

 private:
  void Emit(int code) {
    while (code >= (1 << width_)) {
      bits_.Put(256, width_);
      bits_.Put(1, width_);
      ++width_;
    }
    bits_.Put(static_cast<uint32_t>(code), width_);
  }

  void PartialClear() {
    std::vector<int> leaves;
    for (int c = kFirstFree; c < kMaxCodes; ++c)
      if (children_[c] == 0) leaves.push_back(c);
    next_ = kMaxCodes;
    for (size_t i = leaves.size(); i-- > 0;) {
      int c = leaves[i];
      if (parent_[c] != kUnused) {
        --children_[parent_[c]];
        int& link = child_[size_t(parent_[c]) * 256 + value_[c]];
        if (link == c) link = 0;
      }
      parent_[c] = kUnused;
      value_[c] = 0;
      --next_;
      free_[next_ - kFirstFree] = c;
    }
  }

  BitWriter bits_;
  unsigned width_ = 9;
  std::vector<int> parent_;
  std::vector<uint8_t> value_;
  std::vector<int> children_;
  std::vector<int> child_;  // (code, byte) -> code extending it, 0 when none
  std::vector<int> free_;
  int next_ = kFirstFree;
};

}  // namespace

std::vector<uint8_t> Shrink(const std::vector<uint8_t>& data, const ShrinkOptions& options) {
  return Shrinker().Run(data, options);
}

}  // namespace testenc
