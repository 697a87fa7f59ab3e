#include "engine/codec/explode.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>
#include <vector>

#include "engine/codec/bit_reader.h"
#include "engine/codec/huffman_table.h"
#include "engine/codec/window_output.h"
#include "engine/messages.h"

namespace engine {
namespace {

constexpr unsigned kMaxLength = 16;

class Exploder {
 public:
  Exploder(EntryInput& in, EntryOutput& out, uint64_t size, uint16_t flags, const ExplodeWarning& warn)
      : bits_(in, msg::BadBlock), out_(out, (flags & 2) ? 8192 : 4096, size), warn_(warn),
        bigWindow_(flags & 2), literalTree_(flags & 4) {}

  void Run() {
    out_.FlushAfter([this] {
      if (!out_.Done()) Decode();
    });
  }

 private:
  void Decode() {
    if (literalTree_) ReadTree(256, 9, literals_);
    ReadTree(64, 7, lengths_);
    ReadTree(64, 7, distances_);
    const unsigned lowBits = bigWindow_ ? 7 : 6;
    const unsigned minMatch = literalTree_ ? 3 : 2;
    while (!out_.Done()) {
      if (bits_.ReadBits(1)) {
        out_.Put(static_cast<uint8_t>(literalTree_ ? Symbol(literals_) : bits_.ReadBits(8)));
        continue;
      }
      uint32_t distance = bits_.ReadBits(lowBits);
      distance |= Symbol(distances_) << lowBits;
      uint32_t length = Symbol(lengths_);
      if (length == 63) length += bits_.ReadBits(8);
      out_.CopyMatch(distance + 1, length + minMatch);
    }
  }

  // A stored tree: a count byte, then (length - 1, repeat - 1) nibble pairs for symbols from 0.
  void ReadTree(unsigned leaves, unsigned width, HuffmanTable& table) {
    std::vector<uint8_t> len;
    unsigned entries = bits_.ReadBits(8) + 1;
    for (unsigned i = 0; i < entries; ++i) {
      uint32_t b = bits_.ReadBits(8);
      unsigned repeat = (b >> 4) + 1;
      if (len.size() + repeat > leaves) throw E_RAISE(msg::BadBlock);
      len.insert(len.end(), repeat, static_cast<uint8_t>((b & 15) + 1));
    }
    CheckShannonFano(len);
    BuildDecoder(len, width, table);
  }

  // Shannon-Fano codes are handed out from the longest code upwards: sorted by length then symbol,
  // the running code grows by 2^(16 - length) per entry from the last entry to the first. Where a
  // shorter length starts at an unaligned running code, a code prefixes another: such trees are
  // refused, as are trees whose codes coincide.
  void CheckShannonFano(const std::vector<uint8_t>& len) {
    std::vector<unsigned> order(len.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) { return len[a] < len[b]; });
    std::vector<uint16_t> code(len.size());
    uint32_t running = 0, step = 0;
    unsigned last = 0;
    for (size_t i = order.size(); i-- > 0;) {
      running += step;
      unsigned l = len[order[i]];
      if (l != last) {
        last = l;
        step = 1u << (kMaxLength - l);
      }
      code[order[i]] = static_cast<uint16_t>((running & 0xFFFF) >> (kMaxLength - l));
    }
    // Codes go into the tree shortest first, as they are sorted.
    std::unordered_set<uint32_t> placed;  // length << 16 | code
    for (unsigned s : order) {
      unsigned l = len[s];
      for (unsigned p = 1; p < l; ++p) {
        if (placed.count(p << 16 | (code[s] >> (l - p)))) Fail(MessageText(msg::AmbiguousShannonFano));
      }
      if (!placed.insert(l << 16 | code[s]).second) Fail("Ambiguous Shannon-Fano decode tree encountered!");
    }
  }

  // An unambiguous Shannon-Fano code, read with every bit inverted, is the canonical code of the
  // same lengths shifted up by the unused code space; filler codes (binary digits of that space,
  // no longer than the shortest real code) take the bottom, so the shared canonical builder makes
  // the table. A filler decodes as invalid.
  void BuildDecoder(const std::vector<uint8_t>& len, unsigned width, HuffmanTable& table) {
    uint32_t used = 0;
    unsigned shortest = kMaxLength;
    for (uint8_t l : len) {
      used += 1u << (kMaxLength - l);
      shortest = std::min<unsigned>(shortest, l);
    }
    uint32_t unused = (1u << kMaxLength) - used;  // fits: the check above proved the code prefix-free
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> payloads;
    for (unsigned l = 1; l <= shortest; ++l) {
      if (unused & (1u << (kMaxLength - l))) {
        lengths.push_back(static_cast<uint8_t>(l));
        payloads.push_back(HuffPayload(0, 0, kHuffInvalid));
      }
    }
    if (unused & ((1u << (kMaxLength - shortest)) - 1)) throw E_RAISE(msg::BadBlock);  // not aligned
    for (size_t s = 0; s < len.size(); ++s) {
      lengths.push_back(len[s]);
      payloads.push_back(HuffPayload(static_cast<uint32_t>(s)));
    }
    if (BuildHuffmanTables(lengths.data(), static_cast<unsigned>(lengths.size()), payloads.data(), width,
                           table) != kHuffComplete)
      throw E_RAISE(msg::BadBlock);
  }

  uint32_t Symbol(const HuffmanTable& table) {
    bits_.NeedBits(kMaxLength);  // may run into padding: only the bits taken count
    unsigned length;
    uint32_t e = table.Decode(~bits_.PeekBits(kMaxLength) & 0xFFFF, length);
    if (e & kHuffInvalid) Fail("Bad Shannon-Fano code encountered in file!");
    bits_.DropBits(length);
    return HuffValue(e);
  }

  [[noreturn]] void Fail(const std::string& warning) {
    if (warn_) warn_(warning);
    throw E_RAISE(msg::BadBlock);
  }

  BitReader bits_;
  WindowOutput out_;
  const ExplodeWarning& warn_;
  bool bigWindow_, literalTree_;
  HuffmanTable literals_, lengths_, distances_;
};

}  // namespace

void Explode(EntryInput& in, EntryOutput& out, uint64_t uncompressedSize, uint16_t gpFlags,
             const ExplodeWarning& warn) {
  Exploder(in, out, uncompressedSize, gpFlags, warn).Run();
}

}  // namespace engine
