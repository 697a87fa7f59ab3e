/*
 * Decodes ARC's crunched data, an LZW with 12-bit codes and a 4096-slot table whose slots come
 * from a hash of predecessor and byte, with collisions chained through next. Uncruncher reads code
 * pairs from three bytes and rebuilds each string by walking predecessors onto a stack. It writes
 * the string reversed into ArcOutput and adds the previous string plus its first byte until the
 * table holds 4096 entries. ArcUncrunch wraps the run so what was decoded is flushed even when an
 * error is thrown.
 */
#include "engine/codec/arc_uncrunch.h"

#include <vector>

#include "engine/codec/byte_reader.h"
#include "engine/messages.h"

namespace engine {

namespace {

constexpr unsigned kTableSize = 4096;
constexpr uint16_t kNoPredecessor = 0xFFFF;
constexpr unsigned kProbeStep = 101;

struct Slot {
  bool used = false;
  uint16_t next = 0;  // next slot of the collision chain; 0 ends it
  uint16_t predecessor = kNoPredecessor;
  uint8_t byte = 0;
};

class Uncruncher {
 public:
  Uncruncher(EntryInput& in, ArcOutput& out, CrunchHash hash) : in_(in), out_(out), hash_(hash), table_(kTableSize) {
    for (unsigned c = 0; c < 256; ++c) Place(kNoPredecessor, static_cast<uint8_t>(c));
    stack_.reserve(kTableSize);
  }

  void Run() {
    int prev = NextCode();
    if (prev < 0) return;
    // The first code must name one of the 256 single-byte entries, the only ones placed before
    // decoding starts.
    if (!table_[prev].used || table_[prev].predecessor != kNoPredecessor) throw E_RAISE(msg::InvalidCode);
    uint8_t first = table_[prev].byte;
    out_.Put(first);
    while (!out_.Full()) {
      const int code = NextCode();
      if (code < 0) return;
      stack_.clear();
      unsigned at = static_cast<unsigned>(code);
      if (!table_[at].used) {
        // The string being defined by this very code: the previous one plus its first byte.
        Push(first);
        at = static_cast<unsigned>(prev);
      }
      while (table_[at].predecessor != kNoPredecessor) {
        Push(table_[at].byte);
        at = table_[at].predecessor;
      }
      first = table_[at].byte;
      Push(first);
      // Once the table is full, no entry is added, but codes still decode from the existing ones.
      if (entries_ < kTableSize) Place(static_cast<uint16_t>(prev), first);
      prev = code;
      for (size_t i = stack_.size(); i-- > 0;) out_.Put(stack_[i]);
    }
  }

 private:
  // Codes come in pairs packed into three bytes, the first code in the high bits.
  int NextCode() {
    if (haveNibble_) {
      haveNibble_ = false;
      int b = in_.Next();
      // This is the second code of a pair: the kept low nibble of the middle byte sits above the
      // third byte, so bytes 0x12 0x34 0x56 give 0x123 and then 0x456.
      return b < 0 ? -1 : nibble_ << 8 | b;
    }
    int hi = in_.Next(), lo = in_.Next();
    if (lo < 0) return -1;
    nibble_ = lo & 0x0F;
    haveNibble_ = true;
    return hi << 4 | lo >> 4;
  }

  void Push(uint8_t b) {
    if (stack_.size() >= kTableSize) throw E_RAISE(msg::StackOverflow);
    stack_.push_back(b);
  }

  void Place(uint16_t predecessor, uint8_t byte) {
    unsigned slot = CrunchHashSlot(hash_, predecessor, byte);
    if (table_[slot].used) {
      unsigned last = slot;
      while (table_[last].next != 0) last = table_[last].next;
      // A free slot always exists: no more than kTableSize entries are ever placed.
      slot = (last + kProbeStep) % kTableSize;
      while (table_[slot].used) slot = (slot + 1) % kTableSize;
      table_[last].next = static_cast<uint16_t>(slot);
    }
    table_[slot] = Slot{true, 0, predecessor, byte};
    ++entries_;
  }

  ByteReader in_;
  ArcOutput& out_;
  CrunchHash hash_;
  std::vector<Slot> table_;
  unsigned entries_ = 0;
  std::vector<uint8_t> stack_;
  int nibble_ = 0;
  bool haveNibble_ = false;
};

}  // namespace

unsigned CrunchHashSlot(CrunchHash hash, unsigned predecessor, unsigned byte) {
  const uint32_t sum = (predecessor + byte) & 0xFFFF;
  // The New hash multiplies the 16-bit sum; the other sets bit 11 of the sum, squares it and keeps
  // bits 6 to 17 of the square.
  if (hash == CrunchHash::New) return (sum * 15073u) & 0xFFF;
  const uint32_t k = sum | 0x800;
  return (k * k >> 6) & 0xFFF;
}

void ArcUncrunch(EntryInput& in, ArcOutput& out, CrunchHash hash) {
  Uncruncher u(in, out, hash);
  out.FlushAfter([&] { u.Run(); });
}

}  // namespace engine
