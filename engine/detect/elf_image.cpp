#include "engine/detect/elf_image.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

constexpr uint8_t kClass32 = 1, kClass64 = 2;
constexpr uint8_t kDataLittle = 1, kDataBig = 2;
constexpr uint32_t kShtNobits = 8;  // a section that takes no bytes in the file (.bss)

// Field reader for either byte order.
struct Fields {
  bool big = false;
  uint64_t U(const uint8_t* p, int width) const {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<uint64_t>(p[big ? width - 1 - i : i]) << (8 * i);
    return v;
  }
};

// Offsets of the header fields that differ between the two classes.
struct Layout {
  size_t headerSize, word;  // ELF header size, address width
  size_t phoff, shoff, phentsize, phnum, shentsize, shnum;
  size_t phOffset, phFilesz, phMinSize;             // inside a program header
  size_t shType, shOffset, shSize, shMinSize;       // inside a section header
};

constexpr Layout kLayout32{52, 4, 28, 32, 42, 44, 46, 48, 4, 16, 32, 4, 16, 20, 40};
constexpr Layout kLayout64{64, 8, 32, 40, 54, 56, 58, 60, 8, 32, 56, 4, 24, 32, 64};

// Reads a table of count entries of entrySize bytes at off; false when it is not all in the file.
bool ReadTable(ByteSource& src, uint64_t off, uint64_t count, uint64_t entrySize, std::vector<uint8_t>& table) {
  const uint64_t bytes = count * entrySize;  // both at most 0xFFFF: no overflow
  if (off > static_cast<uint64_t>(src.Size()) || bytes > static_cast<uint64_t>(src.Size()) - off) return false;
  table.resize(static_cast<size_t>(bytes));
  return src.ReadExact(static_cast<int64_t>(off), table.data(), table.size());
}

}  // namespace

bool IsElfHeader(const uint8_t* head, size_t n) {
  return n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

std::optional<int64_t> ElfImageEnd(ByteSource& src) {
  uint8_t h[64];
  const size_t got = src.ReadAt(0, h, sizeof h);
  if (!IsElfHeader(h, got) || got < 6) return std::nullopt;
  const Layout& L = h[4] == kClass32 ? kLayout32 : kLayout64;
  if ((h[4] != kClass32 && h[4] != kClass64) || (h[5] != kDataLittle && h[5] != kDataBig) || got < L.headerSize)
    return std::nullopt;
  const Fields f{h[5] == kDataBig};
  const uint64_t size = static_cast<uint64_t>(src.Size());
  uint64_t end = L.headerSize;
  std::vector<uint8_t> table;

  const uint64_t phoff = f.U(h + L.phoff, static_cast<int>(L.word));
  const uint64_t phentsize = f.U(h + L.phentsize, 2), phnum = f.U(h + L.phnum, 2);
  if (phnum > 0) {
    if (phentsize < L.phMinSize || !ReadTable(src, phoff, phnum, phentsize, table)) return std::nullopt;
    end = std::max(end, phoff + phnum * phentsize);
    for (uint64_t i = 0; i < phnum; ++i) {
      const uint8_t* p = table.data() + i * phentsize;
      const uint64_t off = f.U(p + L.phOffset, static_cast<int>(L.word));
      const uint64_t filesz = f.U(p + L.phFilesz, static_cast<int>(L.word));
      if (off > size || filesz > size - off) return std::nullopt;
      end = std::max(end, off + filesz);
    }
  }

  const uint64_t shoff = f.U(h + L.shoff, static_cast<int>(L.word));
  const uint64_t shentsize = f.U(h + L.shentsize, 2), shnum = f.U(h + L.shnum, 2);
  if (shoff != 0) {
    // A count of 0 with a table present means more sections than the field holds: the first
    // entry is read alone, which still bounds the table's start.
    const uint64_t count = std::max<uint64_t>(shnum, 1);
    if (shentsize < L.shMinSize || !ReadTable(src, shoff, count, shentsize, table)) return std::nullopt;
    end = std::max(end, shoff + count * shentsize);
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* s = table.data() + i * shentsize;
      if (f.U(s + L.shType, 4) == kShtNobits) continue;
      const uint64_t off = f.U(s + L.shOffset, static_cast<int>(L.word));
      const uint64_t sz = f.U(s + L.shSize, static_cast<int>(L.word));
      if (off > size || sz > size - off) return std::nullopt;
      end = std::max(end, off + sz);
    }
  }
  return static_cast<int64_t>(end);
}

}  // namespace engine
