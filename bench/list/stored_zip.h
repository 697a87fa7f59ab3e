/*
 * Builds a whole stored (uncompressed) zip archive in memory. Writer appends little-endian
 * integers and raw strings to one growing vector. StoredZip writes each entry's local header and
 * data, and remembers each entry's CRC, size and offset. It then replays those records as the
 * central directory, and ends with the Zip64 end record, its locator and the classic end record,
 * which all point back at the directory.
 */
#pragma once
// A stored zip of many small entries, written in memory for the listing benchmarks.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/crc.h"

namespace {

constexpr int kEntries = 100000;

// Writes low byte first: U16(0x1234) pushes 0x34 and then 0x12. U32 and U64 each write their low
// half first.
struct Writer {
  std::vector<uint8_t> out;
  void U16(uint32_t v) { out.push_back(v & 0xFF), out.push_back((v >> 8) & 0xFF); }
  void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  void U64(uint64_t v) { U32(static_cast<uint32_t>(v)), U32(static_cast<uint32_t>(v >> 32)); }
  void Bytes(const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }
};

// A stored zip: local headers and data, the central directory, and (more than 65,535 entries)
// the Zip64 end record and locator before the classic end record.
inline std::vector<uint8_t> StoredZip(int count) {
  Writer w;
  struct Entry {
    std::string name;
    uint32_t crc, size, offset;
  };
  std::vector<Entry> entries;
  // Packed in the DOS layout: hours from bit 11, minutes from bit 5, seconds halved; year counted
  // from 1980, month from bit 5, day.
  const uint32_t dosTime = (10 << 11) | (20 << 5) | 15, dosDate = ((2021 - 1980) << 9) | (6 << 5) | 15;
  for (int i = 0; i < count; ++i) {
    char name[48], data[48];
    std::snprintf(name, sizeof name, "folder%03d/entry%06d.txt", i / 1000, i);
    int n = std::snprintf(data, sizeof data, "contents of entry %d\n", i);
    // offset is read before the header is written. For i = 1234, the 30-byte header, the
    // 25-character name and 23 bytes of data take 78 bytes.
    Entry e{name, engine::Crc32Of(data, static_cast<size_t>(n)), static_cast<uint32_t>(n),
            static_cast<uint32_t>(w.out.size())};
    w.U32(0x04034B50), w.U16(10), w.U16(0), w.U16(0), w.U16(dosTime), w.U16(dosDate);
    w.U32(e.crc), w.U32(e.size), w.U32(e.size), w.U16(static_cast<uint32_t>(e.name.size())), w.U16(0);
    w.Bytes(e.name), w.Bytes(std::string(data, static_cast<size_t>(n)));
    entries.push_back(e);
  }
  const uint64_t central = w.out.size();
  for (const Entry& e : entries) {
    w.U32(0x02014B50), w.U16(0x031E), w.U16(10), w.U16(0), w.U16(0), w.U16(dosTime), w.U16(dosDate);
    w.U32(e.crc), w.U32(e.size), w.U32(e.size), w.U16(static_cast<uint32_t>(e.name.size()));
    w.U16(0), w.U16(0), w.U16(0), w.U16(0), w.U32(0100644u << 16), w.U32(e.offset);
    w.Bytes(e.name);
  }
  const uint64_t centralSize = w.out.size() - central, zip64End = w.out.size();
  w.U32(0x06064B50), w.U64(44), w.U16(0x031E), w.U16(45), w.U32(0), w.U32(0);
  w.U64(count), w.U64(count), w.U64(centralSize), w.U64(central);
  w.U32(0x07064B50), w.U32(0), w.U64(zip64End), w.U32(1);
  // Entry counts of 0xFFFF send readers on to the Zip64 record, which is written whatever count
  // is.
  w.U32(0x06054B50), w.U16(0), w.U16(0), w.U16(0xFFFF), w.U16(0xFFFF);
  w.U32(static_cast<uint32_t>(centralSize)), w.U32(static_cast<uint32_t>(central)), w.U16(0);
  return w.out;
}

}  // namespace
