#pragma once
#include <array>
#include <cstdint>

namespace engine {

// The adaptive Huffman tree of the -lh1- method (LHarc): 314 symbols (256 literals and the
// lengths 3 to 60), every count starting at 1, updated after each symbol with the sibling
// exchange that keeps counts in order, and rebuilt with halved counts when the root reaches
// 0x8000. Encoder and decoder must evolve the same tree, so both use this one.
class AdaptiveHuffmanTree {
 public:
  static constexpr unsigned kSymbols = 314;
  static constexpr unsigned kNodes = 2 * kSymbols - 1;  // 627
  static constexpr unsigned kRoot = kNodes - 1;

  AdaptiveHuffmanTree();

  // The code of a symbol, root first: `length` bits (up to 32) in the low bits of the result.
  uint32_t Code(unsigned symbol, unsigned& length) const;

  // Decoding: start with n = Start(); while n < kNodes, n = Next(n, bit); the symbol is
  // n - kNodes.
  unsigned Start() const { return son_[kRoot]; }
  unsigned Next(unsigned n, unsigned bit) const { return son_[n + bit]; }

  // Counts the symbol once (after coding it).
  void Update(unsigned symbol);

 private:
  void Rebuild();
  // freq_[kNodes] is a guard larger than any count; son_[n] is the first of n's two children
  // (inner node index, or kNodes + symbol for a leaf); parent_ maps nodes and kNodes + symbol
  // to the parent node.
  std::array<uint16_t, kNodes + 1> freq_{};
  std::array<uint16_t, kNodes> son_{};
  std::array<uint16_t, kNodes + kSymbols> parent_{};
};

}  // namespace engine
