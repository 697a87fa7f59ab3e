#include "engine/codec/huffman_code.h"

#include <algorithm>
#include <vector>

namespace engine {

void BuildCodeLengths(const uint32_t* freq, unsigned count, unsigned maxLength, uint8_t* lengths) {
  std::vector<uint32_t> used;  // symbols by ascending frequency (ties: lower symbol first)
  for (unsigned s = 0; s < count; ++s) {
    lengths[s] = 0;
    if (freq[s]) used.push_back(s);
  }
  const size_t n = used.size();
  if (n == 0) return;
  if (n == 1) {
    lengths[used[0]] = 1;
    return;
  }
  std::stable_sort(used.begin(), used.end(), [&](uint32_t a, uint32_t b) { return freq[a] < freq[b]; });

  // Two-queue Huffman construction: leaves in order of weight, inner nodes appended as made
  // (their weights come out non-decreasing too). parent[] links every node to its inner node.
  std::vector<uint64_t> weight(2 * n - 1);
  std::vector<uint32_t> parent(2 * n - 1, 0);
  for (size_t i = 0; i < n; ++i) weight[i] = freq[used[i]];
  size_t leaf = 0, inner = n, next = n;
  auto take = [&]() {
    if (leaf < n && (inner >= next || weight[leaf] <= weight[inner])) return leaf++;
    return inner++;
  };
  for (; next < 2 * n - 1; ++next) {
    size_t a = take(), b = take();
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = static_cast<uint32_t>(next);
  }
  // Depths from the root down (the root is the last node, parents come after children).
  std::vector<uint32_t> depth(2 * n - 1, 0);
  for (size_t i = 2 * n - 1; i-- > 0;)
    if (i != 2 * n - 2) depth[i] = depth[parent[i]] + 1;

  // Count leaves per length, folding over-long ones into maxLength, then restore the Kraft
  // equality: first push leaves down while the code is over-full, then pull them up while it has
  // room, so the result is complete.
  std::vector<uint32_t> perLength(maxLength + 1, 0);
  for (size_t i = 0; i < n; ++i) ++perLength[std::min<uint32_t>(depth[i], maxLength)];
  const uint64_t full = uint64_t{1} << maxLength;
  uint64_t kraft = 0;
  for (unsigned l = 1; l <= maxLength; ++l) kraft += uint64_t{perLength[l]} << (maxLength - l);
  while (kraft > full) {
    unsigned l = maxLength - 1;
    while (perLength[l] == 0) --l;
    --perLength[l];
    ++perLength[l + 1];
    kraft -= uint64_t{1} << (maxLength - l - 1);
  }
  while (kraft < full) {
    unsigned l = maxLength;
    while (perLength[l] == 0 || (uint64_t{1} << (maxLength - l)) > full - kraft) --l;
    --perLength[l];
    ++perLength[l - 1];
    kraft += uint64_t{1} << (maxLength - l);
  }
  // The rarest symbols take the longest codes.
  size_t i = 0;
  for (unsigned l = maxLength; l >= 1; --l)
    for (uint32_t k = 0; k < perLength[l]; ++k) lengths[used[i++]] = static_cast<uint8_t>(l);
}

void AssignCanonicalCodes(const uint8_t* lengths, unsigned count, uint16_t* codes) {
  uint32_t perLength[33] = {};
  for (unsigned s = 0; s < count; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  uint32_t next[33] = {};
  uint32_t code = 0;
  for (unsigned l = 1; l <= 32; ++l) {
    code = (code + perLength[l - 1]) << 1;
    next[l] = code;
  }
  for (unsigned s = 0; s < count; ++s)
    codes[s] = lengths[s] ? static_cast<uint16_t>(next[lengths[s]]++) : 0;
}

}  // namespace engine
