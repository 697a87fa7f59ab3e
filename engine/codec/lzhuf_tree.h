#pragma once
#include <cstdint>

namespace engine {

// The adaptive Huffman tree of LHarc's -lh1- method (LZHUF): 314 symbols (256 literals, then
// match lengths 3 to 60), 627 nodes kept in order of frequency. Every coded symbol bumps the
// frequencies on its path, swapping nodes to keep the order; when the root reaches 0x8000 the
// tree is rebuilt from its leaves with halved frequencies. Encoder and decoder keep one each and
// update it with the same symbols, so both always agree on the code.
class LzhufTree {
 public:
  static constexpr unsigned kSymbols = 314;
  static constexpr unsigned kNodes = 2 * kSymbols - 1;
  static constexpr unsigned kRoot = kNodes - 1;

  LzhufTree() { Reset(); }
  void Reset();

  // Decodes one symbol, taking one bit per level from nextBit() (0 = first child), and updates
  // the tree with it.
  template <class NextBit>
  unsigned Decode(NextBit&& nextBit) {
    unsigned node = child_[kRoot];
    while (node < kNodes) node = child_[node + nextBit()];
    const unsigned symbol = node - kNodes;
    Update(symbol);
    return symbol;
  }

  // The code of a symbol as it stands (root first, left-aligned in `code`), for encoders;
  // call Update(symbol) after sending it.
  void Code(unsigned symbol, uint32_t& code, unsigned& length) const;

  void Update(unsigned symbol);

 private:
  void Rebuild();

  static constexpr uint16_t kMaxFreq = 0x8000;
  uint16_t freq_[kNodes + 1];             // the last entry is a sentinel above every frequency
  uint16_t child_[kNodes];                // first child of an inner node (second = +1); kNodes + symbol for a leaf
  uint16_t parent_[kNodes + kSymbols];    // of nodes, then of leaves (at kNodes + symbol)
};

}  // namespace engine
