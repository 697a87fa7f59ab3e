/*
 * Encoders that build ARC test archives: run-length packing, crunching with its own hashed string
 * table, and BuildArc, which writes a header, the packed data and a closing mark for each entry.
 * PackArcEntry picks the chain by method, and methods 6 and 7 run the packing before crunching
 * with the old or new hash. Only the slot hash is taken from the engine, so the readers under test
 * are checked against an independent table.
 */
#include "arc_encoders.h"

#include "engine/crc.h"
#include "tests/builders/little_endian.h"

namespace testenc {

namespace {

constexpr unsigned kTable = 4096;
constexpr uint16_t kNone = 0xFFFF;

// The encoder's own copy of the crunch table; only the hash function is shared with the engine,
// and the independent readers check that the two agree.
class CrunchTable {
 public:
  // The 256 single-byte strings are added first, with kNone as predecessor, so every byte has a
  // code and count_ starts at 256.
  explicit CrunchTable(engine::CrunchHash h) : hash_(h), used_(kTable), next_(kTable), pred_(kTable), byte_(kTable) {
    for (unsigned c = 0; c < 256; ++c) Add(kNone, static_cast<uint8_t>(c));
  }
  bool Full() const { return count_ >= kTable; }

  // The slot index found is the code; the search follows next_ links from the hashed slot until a
  // 0 link ends the chain.
  int Find(uint16_t pred, uint8_t b) const {
    unsigned s = engine::CrunchHashSlot(hash_, pred, b);
    for (;;) {
      if (used_[s] && pred_[s] == pred && byte_[s] == b) return static_cast<int>(s);
      if (next_[s] == 0) return -1;
      s = next_[s];
    }
  }

  void Add(uint16_t pred, uint8_t b) {
    unsigned s = engine::CrunchHashSlot(hash_, pred, b);
    // On a collision the chain is walked to its end and a free slot is probed for from there;
    // callers check Full first, since with every slot used the probe would not stop.
    if (used_[s]) {
      while (next_[s] != 0) s = next_[s];
      unsigned free = (s + 101) % kTable;
      while (used_[free]) free = (free + 1) % kTable;
      next_[s] = static_cast<uint16_t>(free);
      s = free;
    }
    used_[s] = true;
    pred_[s] = pred;
    byte_[s] = b;
    ++count_;
  }

 private:
  engine::CrunchHash hash_;
  std::vector<bool> used_;
  std::vector<uint16_t> next_, pred_;
  std::vector<uint8_t> byte_;
  unsigned count_ = 0;
};


}  // namespace

std::vector<uint8_t> Rle90Pack(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < data.size();) {
    const uint8_t b = data[i];
    // A literal 0x90 is always escaped on its own, so a run of it is written as repeated pairs and
    // never read as a marker.
    if (b == 0x90) {
      out.insert(out.end(), {0x90, 0x00});
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < data.size() && data[i + run] == b && run < 255) ++run;
    // "AAAA" becomes 'A', 0x90, 4; runs of one or two bytes are copied as they are; the count fits
    // in one byte, so 300 equal bytes become a run of 255 and then one of 45.
    if (run >= 3) {
      out.insert(out.end(), {b, 0x90, static_cast<uint8_t>(run)});
    } else {
      out.insert(out.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + run));
    }
    i += run;
  }
  return out;
}

std::vector<uint8_t> Crunch(const std::vector<uint8_t>& data, engine::CrunchHash hash) {
  std::vector<uint8_t> out;
  if (data.empty()) return out;
  CrunchTable t(hash);
  std::vector<unsigned> codes;
  // w is the code of the longest string matched so far; on a miss it is emitted, w plus the byte
  // is added while there is room, and matching restarts at the byte. "ABAB" emits A, B, then AB.
  int w = t.Find(kNone, data[0]);
  for (size_t i = 1; i < data.size(); ++i) {
    int s = t.Find(static_cast<uint16_t>(w), data[i]);
    if (s >= 0) {
      w = s;
      continue;
    }
    codes.push_back(static_cast<unsigned>(w));
    if (!t.Full()) t.Add(static_cast<uint16_t>(w), data[i]);
    w = t.Find(kNone, data[i]);
  }
  codes.push_back(static_cast<unsigned>(w));
  // Two 12-bit codes fill three bytes, e.g. 0x123 and 0x456 give 0x12, 0x34, 0x56; an odd last
  // code takes two bytes with a zero low nibble.
  for (size_t k = 0; k < codes.size(); k += 2) {
    out.push_back(static_cast<uint8_t>(codes[k] >> 4));
    if (k + 1 < codes.size()) {
      out.push_back(static_cast<uint8_t>((codes[k] & 0xF) << 4 | codes[k + 1] >> 8));
      out.push_back(static_cast<uint8_t>(codes[k + 1]));
    } else {
      out.push_back(static_cast<uint8_t>((codes[k] & 0xF) << 4));
    }
  }
  return out;
}

bool PackArcEntry(uint8_t method, const std::vector<uint8_t>& plain, std::vector<uint8_t>& packed) {
  switch (method) {
    case 1:
    case 2:
      packed = plain;
      return true;
    case 3:
      packed = Rle90Pack(plain);
      return true;
    case 5:
      packed = Crunch(plain, engine::CrunchHash::Old);
      return true;
    case 6:
      packed = Crunch(Rle90Pack(plain), engine::CrunchHash::Old);
      return true;
    case 7:
      packed = Crunch(Rle90Pack(plain), engine::CrunchHash::New);
      return true;
    default:
      return false;
  }
}

std::vector<uint8_t> BuildArc(const std::vector<ArcEntrySpec>& entries) {
  std::vector<uint8_t> out;
  const uint16_t date = (2021 - 1980) << 9 | 6 << 5 | 1, time = 12 << 11;
  for (const ArcEntrySpec& e : entries) {
    std::vector<uint8_t> packed;
    // The result is not checked: for an unknown method packed stays empty.
    PackArcEntry(e.method, e.plain, packed);
    uint32_t crc = 0;
    // The CRC-16 is taken over the plain data, not the packed bytes.
    engine::Crc16Buffer(e.plain.data(), static_cast<ptrdiff_t>(e.plain.size()), crc);
    out.push_back(0x1A);
    out.push_back(e.method);
    // Cut to 12 bytes and padded with zeros to 13, the name always ends in a zero byte.
    std::string name = e.name.substr(0, 12);
    name.resize(13, '\0');
    out.insert(out.end(), name.begin(), name.end());
    // Each 32-bit size is written as its low half and then its high half.
    testbuild::Append16(out, static_cast<uint32_t>(packed.size()));
    testbuild::Append16(out, static_cast<uint32_t>(packed.size()) >> 16);
    testbuild::Append16(out, date);
    testbuild::Append16(out, time);
    testbuild::Append16(out, crc);
    if (e.method != 1) {
      testbuild::Append16(out, static_cast<uint32_t>(e.plain.size()));
      testbuild::Append16(out, static_cast<uint32_t>(e.plain.size()) >> 16);
    }
    out.insert(out.end(), packed.begin(), packed.end());
  }
  // The closing mark is the marker byte followed by a zero method.
  out.push_back(0x1A);
  out.push_back(0);
  return out;
}

}  // namespace testenc
