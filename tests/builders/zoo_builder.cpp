/*
 * Lays out a ZOO archive in one pass. ZooEntryOffsets first computes where every directory entry
 * will start. BuildZoo then writes the header and, for each entry, DirEntry's record with its next
 * and data offsets taken from that list, followed by the entry's data and comment. A blank end
 * entry closes the chain. The offsets and the bytes written must agree, so EntrySize has to match
 * what DirEntry emits.
 */
#include "tests/builders/zoo_builder.h"

#include "engine/crc.h"
#include "tests/builders/byte_writer.h"

namespace testbuild {
namespace {

constexpr uint32_t kZooTag = 0xFDC4A7DC;
constexpr size_t kArchiveHeaderSize = 42;

uint16_t Crc16(const std::string& s) {
  uint32_t crc = 0;
  engine::Crc16Buffer(s.data(), static_cast<ptrdiff_t>(s.size()), crc);
  return static_cast<uint16_t>(crc);
}

// Variable part of a type-2 record: the two lengths, the names, system id, attributes (3),
// version flag (1) and version number.
size_t VarLen(const ZooEntry& e) { return 2 + e.longName.size() + e.dirName.size() + 8; }
// The fixed 56 bytes up to the directory CRC, then the variable part.
size_t EntrySize(const ZooEntry& e) { return 56 + VarLen(e); }

std::string DirEntry(const ZooEntry& e, uint32_t next, uint32_t dataPos, uint32_t commentPos) {
  ByteWriter w;
  w.U32(kZooTag).U8(2).U8(e.method).U32(next).U32(dataPos);
  // The date is the high half of dosDateTime and is written first; the time is the low half.
  w.U16(e.dosDateTime >> 16).U16(e.dosDateTime & 0xFFFF).U16(e.crc.value_or(Crc16(e.data)));
  w.U32(e.originalSize.value_or(static_cast<uint32_t>(e.data.size()))).U32(static_cast<uint32_t>(e.data.size()));
  w.U8(2).U8(1).U8(e.deleted ? 1 : 0).U8(0);
  // With no comment the position is written as 0, whatever commentPos was passed.
  w.U32(e.comment.empty() ? 0 : commentPos).U16(static_cast<uint32_t>(e.comment.size()));
  w.Fixed(e.name, 13);
  const uint32_t varLen = static_cast<uint32_t>(VarLen(e));
  // The directory CRC sits 3 bytes after the 13-byte name, at offset 54. It stays 0 until the
  // whole record, that zero included, has been hashed.
  const size_t crcAt = w.Size() + 3;
  w.U16(varLen).U8(127).U16(0);
  w.U8(static_cast<uint32_t>(e.longName.size())).U8(static_cast<uint32_t>(e.dirName.size()));
  w.Bytes(e.longName).Bytes(e.dirName);
  w.U16(0).Zeros(3).U8(0).U16(0);  // system id, attributes, version flag, version number
  w.Patch16(crcAt, Crc16(w.Str()));
  return w.Str();
}

}  // namespace

std::vector<size_t> ZooEntryOffsets(const std::vector<ZooEntry>& entries, const std::string& archiveComment) {
  std::vector<size_t> offsets;
  // With the 15-byte archive comment used by the samples, the first entry starts at 57.
  size_t pos = kArchiveHeaderSize + archiveComment.size();
  for (const ZooEntry& e : entries) {
    offsets.push_back(pos);
    pos += EntrySize(e) + e.data.size() + e.comment.size();
  }
  offsets.push_back(pos);
  return offsets;
}

std::string BuildZoo(const std::vector<ZooEntry>& entries, const std::string& archiveComment) {
  const std::vector<size_t> at = ZooEntryOffsets(entries, archiveComment);
  ByteWriter w;
  w.Fixed("ZOO 2.10 Archive.\x1a", 20).U32(kZooTag);
  const uint32_t start = static_cast<uint32_t>(at.front());
  // The second word is the first entry's offset negated modulo 2^32.
  w.U32(start).U32(0u - start).U8(2).U8(0).U8(1);
  w.U32(archiveComment.empty() ? 0 : static_cast<uint32_t>(kArchiveHeaderSize))
      .U16(static_cast<uint32_t>(archiveComment.size()))
      .U8(1);
  w.Bytes(archiveComment);
  for (size_t i = 0; i < entries.size(); ++i) {
    const ZooEntry& e = entries[i];
    const uint32_t dataPos = static_cast<uint32_t>(at[i] + EntrySize(e));
    w.Bytes(DirEntry(e, static_cast<uint32_t>(at[i + 1]), dataPos, dataPos + static_cast<uint32_t>(e.data.size())));
    w.Bytes(e.data).Bytes(e.comment);
  }
  ZooEntry end;
  // The end entry is a default entry: next and data position are 0, the names are empty, and it is
  // 66 bytes long.
  std::string endEntry = DirEntry(end, 0, 0, 0);
  w.Bytes(endEntry);
  return w.Str();
}

}  // namespace testbuild
