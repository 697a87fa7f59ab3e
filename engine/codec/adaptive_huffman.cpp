#include "engine/codec/adaptive_huffman.h"

namespace engine {

namespace {
constexpr uint16_t kRebuildAt = 0x8000;
}

AdaptiveHuffmanTree::AdaptiveHuffmanTree() {
  // Leaves occupy nodes 0..313 in symbol order; inner nodes pair them up from the front.
  for (unsigned s = 0; s < kSymbols; ++s) {
    freq_[s] = 1;
    son_[s] = static_cast<uint16_t>(s + kNodes);
    parent_[s + kNodes] = static_cast<uint16_t>(s);
  }
  for (unsigned i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
    freq_[j] = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
    son_[j] = static_cast<uint16_t>(i);
    parent_[i] = parent_[i + 1] = static_cast<uint16_t>(j);
  }
  freq_[kNodes] = 0xFFFF;
  parent_[kRoot] = 0;
}

uint32_t AdaptiveHuffmanTree::Code(unsigned symbol, unsigned& length) const {
  uint32_t code = 0;
  unsigned len = 0;
  // Walk leaf to root; each step's bit says which of its parent's two children the node is.
  for (unsigned node = parent_[symbol + kNodes]; node != kRoot;) {
    unsigned up = parent_[node];
    code |= static_cast<uint32_t>(node - son_[up]) << len;
    ++len;
    node = up;
  }
  length = len;
  return code;
}

void AdaptiveHuffmanTree::Update(unsigned symbol) {
  if (freq_[kRoot] == kRebuildAt) Rebuild();
  unsigned c = parent_[symbol + kNodes];
  do {
    unsigned k = ++freq_[c];
    // Keep counts in non-decreasing node order: swap with the last node of a smaller count.
    unsigned l = c + 1;
    if (k > freq_[l]) {
      while (k > freq_[++l]) {
      }
      --l;
      freq_[c] = freq_[l];
      freq_[l] = static_cast<uint16_t>(k);

      unsigned i = son_[c];
      parent_[i] = static_cast<uint16_t>(l);
      if (i < kNodes) parent_[i + 1] = static_cast<uint16_t>(l);
      unsigned j = son_[l];
      son_[l] = static_cast<uint16_t>(i);
      parent_[j] = static_cast<uint16_t>(c);
      if (j < kNodes) parent_[j + 1] = static_cast<uint16_t>(c);
      son_[c] = static_cast<uint16_t>(j);
      c = l;
    }
    c = parent_[c];
  } while (c != 0);
}

void AdaptiveHuffmanTree::Rebuild() {
  // Collect the leaves at the front with halved counts (rounded up).
  unsigned j = 0;
  for (unsigned i = 0; i < kNodes; ++i) {
    if (son_[i] >= kNodes) {
      freq_[j] = static_cast<uint16_t>((freq_[i] + 1) / 2);
      son_[j] = son_[i];
      ++j;
    }
  }
  // Rebuild the inner nodes, each inserted after the last node of an equal or smaller count.
  for (unsigned i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
    uint16_t f = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
    unsigned k = n;
    while (k > 0 && f < freq_[k - 1]) --k;
    for (unsigned m = n; m > k; --m) {
      freq_[m] = freq_[m - 1];
      son_[m] = son_[m - 1];
    }
    freq_[k] = f;
    son_[k] = static_cast<uint16_t>(i);
  }
  for (unsigned i = 0; i < kNodes; ++i) {
    unsigned k = son_[i];
    parent_[k] = static_cast<uint16_t>(i);
    if (k < kNodes) parent_[k + 1] = static_cast<uint16_t>(i);
  }
}

}  // namespace engine
