#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testenc {

// Greedy LZ77 match finder shared by the reduce and implode test encoders. The data may be
// preceded by a virtual run of zero bytes (the decoders' zeroed window), so matches can reach
// back before the first byte.
class LzMatcher {
 public:
  LzMatcher(const std::vector<uint8_t>& data, size_t zeroHistory) : zeros_(zeroHistory) {
    buf_.assign(zeroHistory, 0);
    buf_.insert(buf_.end(), data.begin(), data.end());
    // Chains of earlier positions holding the same pair of bytes, nearest first.
    prev_.assign(buf_.size(), kNone);
    std::vector<size_t> head(65536, kNone);
    for (size_t i = 0; i + 1 < buf_.size(); ++i) {
      unsigned key = buf_[i] | (buf_[i + 1] << 8);
      prev_[i] = head[key];
      head[key] = i;
    }
  }

  struct Match {
    size_t length = 0;
    size_t distance = 0;
  };

  // Longest match at pos (index into the data) of minLen (>= 2) to maxLen bytes, nearest first
  // on ties; length 0 when none.
  Match Find(size_t pos, size_t minLen, size_t maxLen, size_t maxDistance) const {
    Match best;
    size_t at = pos + zeros_;
    size_t limit = std::min(maxLen, buf_.size() - at);
    if (limit < minLen) return best;
    size_t tries = 0;
    for (size_t cand = prev_[at]; cand != kNone && tries < kMaxTries; cand = prev_[cand], ++tries) {
      size_t d = at - cand;
      if (d > maxDistance) break;
      size_t len = 0;
      while (len < limit && buf_[cand + len] == buf_[at + len]) ++len;
      if (len > best.length) {
        best = {len, d};
        if (len == limit) break;
      }
    }
    if (best.length < minLen) best = {};
    return best;
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;
  static constexpr size_t kMaxTries = 128;
  size_t zeros_;
  std::vector<uint8_t> buf_;
  std::vector<size_t> prev_;
};

}  // namespace testenc
