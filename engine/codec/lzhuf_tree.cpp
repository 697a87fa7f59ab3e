#include "engine/codec/lzhuf_tree.h"

#include <algorithm>

namespace engine {

void LzhufTree::Reset() {
  for (unsigned s = 0; s < kSymbols; ++s) {
    freq_[s] = 1;
    child_[s] = static_cast<uint16_t>(s + kNodes);
    parent_[s + kNodes] = static_cast<uint16_t>(s);
  }
  // Inner nodes pair their neighbours from the bottom up.
  for (unsigned first = 0, node = kSymbols; node < kNodes; first += 2, ++node) {
    freq_[node] = static_cast<uint16_t>(freq_[first] + freq_[first + 1]);
    child_[node] = static_cast<uint16_t>(first);
    parent_[first] = parent_[first + 1] = static_cast<uint16_t>(node);
  }
  freq_[kNodes] = 0xFFFF;
  parent_[kRoot] = 0;
}

void LzhufTree::Rebuild() {
  // Keep the leaves, in order, with their frequencies halved (rounding up).
  unsigned n = 0;
  for (unsigned i = 0; i < kNodes; ++i) {
    if (child_[i] >= kNodes) {
      freq_[n] = static_cast<uint16_t>((freq_[i] + 1) / 2);
      child_[n] = child_[i];
      ++n;
    }
  }
  // Rebuild the inner nodes: each new sum goes after the last node whose frequency is not larger.
  for (unsigned first = 0, node = kSymbols; node < kNodes; first += 2, ++node) {
    const uint16_t f = static_cast<uint16_t>(freq_[first] + freq_[first + 1]);
    unsigned at = node;
    while (f < freq_[at - 1]) --at;
    std::copy_backward(freq_ + at, freq_ + node, freq_ + node + 1);
    std::copy_backward(child_ + at, child_ + node, child_ + node + 1);
    freq_[at] = f;
    child_[at] = static_cast<uint16_t>(first);
  }
  for (unsigned i = 0; i < kNodes; ++i) {
    const unsigned c = child_[i];
    parent_[c] = static_cast<uint16_t>(i);
    if (c < kNodes) parent_[c + 1] = static_cast<uint16_t>(i);
  }
}

void LzhufTree::Update(unsigned symbol) {
  if (freq_[kRoot] == kMaxFreq) Rebuild();
  unsigned node = parent_[symbol + kNodes];
  do {
    const uint16_t f = ++freq_[node];
    // When the order breaks, swap the node with the last one of a lower frequency.
    if (f > freq_[node + 1]) {
      unsigned other = node + 1;
      while (f > freq_[other + 1]) ++other;
      freq_[node] = freq_[other];
      freq_[other] = f;

      const unsigned a = child_[node], b = child_[other];
      parent_[a] = static_cast<uint16_t>(other);
      if (a < kNodes) parent_[a + 1] = static_cast<uint16_t>(other);
      parent_[b] = static_cast<uint16_t>(node);
      if (b < kNodes) parent_[b + 1] = static_cast<uint16_t>(node);
      child_[other] = static_cast<uint16_t>(a);
      child_[node] = static_cast<uint16_t>(b);
      node = other;
    }
    node = parent_[node];
  } while (node != 0);
}

void LzhufTree::Code(unsigned symbol, uint32_t& code, unsigned& length) const {
  code = 0;
  length = 0;
  // Second children sit at odd places; walk up and put each step's bit in front.
  for (unsigned node = parent_[symbol + kNodes]; node != kRoot; node = parent_[node]) {
    code = (code >> 1) | ((node & 1u) << 31);
    ++length;
  }
}

}  // namespace engine
