#include "engine/sfx/sfx_arj_rebuild.h"

#include <vector>

#include "engine/crc.h"
#include "engine/formats/arj/arj_header.h"
#include "engine/sfx/sfx_copy.h"

namespace engine {

namespace {

// How far past the program image the main header may lie (as the ARJ extractor looks).
constexpr int64_t kMainHeaderSearch = 25000;

// Offsets in the main header's basic header that the rebuild clears.
constexpr size_t kFlagsAt = 4, kEnvelopePosAt = 20, kEnvelopeLengthAt = 26;
constexpr uint8_t kPlainArchiveFlags = 0x10;

// The main header again, with the name kept and everything that pointed into the program gone.
SfxStatus WriteMainHeader(ByteSource& in, int64_t main, const ArjHeader& parsed, SfxOutput& out) {
  uint8_t head[4];
  if (!in.ReadExact(main, head, sizeof head)) return SfxStatus::BadArchive;
  std::vector<uint8_t> old(Get16(head + 2));
  if (!in.ReadExact(main + 4, old.data(), old.size())) return SfxStatus::BadArchive;
  // The name follows the fixed fields, however many of them this archiver version writes.
  const size_t fixed = parsed.firstHeaderSize;
  const size_t size = fixed + parsed.name.size() + 2;  // name, its terminator, an empty comment
  if (size > kArjMaxBasicHeader) return SfxStatus::BadArchive;
  std::vector<uint8_t> h(4 + size + 4 + 2, 0);
  Put16(h.data(), kArjId);
  Put16(h.data() + 2, static_cast<uint16_t>(size));
  uint8_t* basic = h.data() + 4;
  std::copy(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(fixed), basic);
  basic[kFlagsAt] = kPlainArchiveFlags;
  Put32(basic + kEnvelopePosAt, 0);
  Put16(basic + kEnvelopeLengthAt, 0);
  std::copy(parsed.name.begin(), parsed.name.end(), basic + fixed);
  Put32(basic + size, Crc32Of(basic, size));
  // The extended header size after the CRC stays 0: the old extended headers are dropped.
  return WriteSfxRecord(out, h.data(), h.size());
}

}  // namespace

SfxStatus WriteArjEndMark(SfxOutput& out) {
  uint8_t mark[4];
  Put16(mark, kArjId);
  Put16(mark + 2, 0);
  return WriteSfxRecord(out, mark, sizeof mark);
}

SfxStatus RebuildArjArchive(ByteSource& in, int64_t start, SfxOutput& out) {
  if (start < 0) return SfxStatus::BadArchive;
  const int64_t main = FindArjMainHeader(in, start, start + kMainHeaderSearch + 4);
  ArjHeader h;
  int64_t pos = 0;
  if (main < 0 || ReadArjHeader(in, main, h, pos) != ArjRead::Ok) return SfxStatus::BadArchive;
  SfxStatus s = WriteMainHeader(in, main, h, out);
  // Each entry goes out as it stands: header, extended headers and packed data.
  while (s == SfxStatus::Converted) {
    int64_t dataPos = 0;
    const ArjRead r = ReadArjHeader(in, pos, h, dataPos);
    if (r == ArjRead::End || (r == ArjRead::Truncated && pos == in.Size())) return WriteArjEndMark(out);
    if (r != ArjRead::Ok) return SfxStatus::BadArchive;
    const int64_t next = dataPos + static_cast<int64_t>(h.packedSize);
    s = CopySfxRange(in, pos, static_cast<uint64_t>(next - pos), out);
    pos = next;
  }
  return s;
}

}  // namespace engine
