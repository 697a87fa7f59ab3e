/*
 * Builds an LHA archive from test entries, each header followed by its data. For each entry, the
 * extended headers are laid out with blank size fields, the base header is built and checksummed,
 * and then the size chain is filled in and the extended headers are placed after it.
 */
#include "tests/builders/lha_builder.h"

#include "tests/builders/byte_writer.h"

namespace testbuild {

std::string BuildLha(const std::vector<LhaEntry>& entries) {
  ByteWriter out;
  for (const LhaEntry& e : entries) {
    std::string ext;
    for (const auto& [type, data] : e.extended) {
      ByteWriter x;
      x.U8(type).Bytes(data);
      ext += x.Str();
      ext.append(2, '\0');  // next size, patched below
    }
    // Sizes: each header's trailing field names the next header's size.
    std::vector<size_t> sizes;
    for (const auto& [type, data] : e.extended) sizes.push_back(1 + data.size() + 2);
    ByteWriter h;
    const size_t base = 22 + e.name.size() + 2;
    // The base counts every header byte at level 0; level 1 adds 'M' and a two-byte size, and the
    // field leaves out its own two bytes. For example, a 5-byte name gives 27 at level 0 and 30 at
    // level 1.
    const size_t headerSize = e.level == 1 ? base + 3 - 2 : base - 2;
    h.U8(static_cast<uint32_t>(headerSize)).U8(0).Fixed(e.method, 5);
    h.U32(static_cast<uint32_t>(e.data.size() + (e.level == 1 ? ext.size() : 0)));
    h.U32(e.originalSize.value_or(static_cast<uint32_t>(e.data.size()))).U32(e.dosDateTime).U8(0x20).U8(static_cast<uint32_t>(e.level));
    h.U8(static_cast<uint32_t>(e.name.size())).Bytes(e.name).U16(e.crc);
    if (e.level == 1) h.U8('M').U16(sizes.empty() ? 0 : static_cast<uint32_t>(sizes[0]));
    uint32_t sum = 0;
    // The checksum covers the base header from index 2 only, since the extended headers are
    // appended after it is taken.
    for (size_t i = 2; i < h.Size(); ++i) sum += static_cast<uint8_t>(h.Str()[i]);
    h.Str()[1] = static_cast<char>(sum & 0xFF);
    if (e.level == 1) {
      size_t at = 0;
      for (size_t i = 0; i < sizes.size(); ++i) {
        at += sizes[i];
        const uint32_t next = i + 1 < sizes.size() ? static_cast<uint32_t>(sizes[i + 1]) : 0;
        ext[at - 2] = static_cast<char>(next & 0xFF);
        ext[at - 1] = static_cast<char>(next >> 8);
      }
      h.Bytes(ext);
    }
    out.Bytes(h.Str()).Bytes(e.data);
  }
  out.U8(0);
  return out.Str();
}

}  // namespace testbuild
