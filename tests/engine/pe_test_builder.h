#pragma once
// Test-only: builds a minimal 32-bit Windows program image (no code) whose .rsrc section holds
// RT_STRING blocks, so that detection's resource reader can be tried on known bytes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/builders/little_endian.h"

namespace testpe {

using testbuild::Put16;
using testbuild::Put32;

// A DOS header only: "MZ" with the image end (pages, bytes in last page) set so that
// (pages - 1) * 512 + lastPageBytes is the end the header announces.
inline std::vector<uint8_t> DosStub(uint16_t pages, uint16_t lastPageBytes, size_t size = 64) {
  std::vector<uint8_t> b(size < 64 ? 64 : size, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put16(b, 2, lastPageBytes);
  Put16(b, 4, pages);
  Put16(b, 8, 4);  // header paragraphs
  return b;
}

// strings: string id -> text (ASCII); lang: the language id of every block.
inline std::vector<uint8_t> BuildPe(const std::map<uint32_t, std::string>& strings, uint16_t lang = 0x409) {
  constexpr uint32_t kPe = 0x40, kOpt = kPe + 24, kOptSize = 0xE0, kSection = kOpt + kOptSize;
  constexpr uint32_t kRawPtr = 0x200, kRva = 0x1000;

  // Group the strings into blocks of sixteen.
  std::map<uint32_t, std::vector<std::u16string>> blocks;
  for (const auto& [id, text] : strings) {
    auto& block = blocks[id / 16 + 1];
    block.resize(16);
    block[id % 16] = std::u16string(text.begin(), text.end());
  }

  // Resource section: root (type 6) -> one entry per block -> one language -> data entry -> data.
  const uint32_t n = static_cast<uint32_t>(blocks.size());
  const uint32_t typeDir = 16 + 8;
  const uint32_t langDirs = typeDir + 16 + 8 * n;
  const uint32_t dataEntries = langDirs + 24 * n;
  uint32_t dataAt = dataEntries + 16 * n;
  std::vector<uint8_t> rs(dataAt, 0);
  Put16(rs, 14, 1);
  Put32(rs, 16, 6);
  Put32(rs, 20, 0x80000000u | typeDir);
  Put16(rs, typeDir + 14, static_cast<uint16_t>(n));
  uint32_t i = 0;
  for (const auto& [blockId, block] : blocks) {
    Put32(rs, typeDir + 16 + 8 * i, blockId);
    Put32(rs, typeDir + 20 + 8 * i, 0x80000000u | (langDirs + 24 * i));
    uint32_t ld = langDirs + 24 * i;
    Put16(rs, ld + 14, 1);
    Put32(rs, ld + 16, lang);
    Put32(rs, ld + 20, dataEntries + 16 * i);
    std::vector<uint8_t> data;
    for (const auto& s : block) {
      data.push_back(static_cast<uint8_t>(s.size()));
      data.push_back(static_cast<uint8_t>(s.size() >> 8));
      for (char16_t c : s) {
        data.push_back(static_cast<uint8_t>(c));
        data.push_back(static_cast<uint8_t>(c >> 8));
      }
    }
    uint32_t de = dataEntries + 16 * i;
    Put32(rs, de, kRva + dataAt);
    Put32(rs, de + 4, static_cast<uint32_t>(data.size()));
    rs.insert(rs.end(), data.begin(), data.end());
    while (rs.size() % 4) rs.push_back(0);
    dataAt = static_cast<uint32_t>(rs.size());
    ++i;
  }
  const uint32_t rawSize = static_cast<uint32_t>((rs.size() + 0x1FF) & ~size_t{0x1FF});
  rs.resize(rawSize, 0);

  std::vector<uint8_t> b = DosStub(0, 0, kRawPtr);
  Put32(b, 0x3C, kPe);
  b[kPe] = 'P';
  b[kPe + 1] = 'E';
  Put16(b, kPe + 4, 0x14C);          // i386
  Put16(b, kPe + 6, 1);              // one section
  Put16(b, kPe + 20, kOptSize);
  Put16(b, kPe + 22, 0x2102);        // executable, 32-bit, DLL
  Put16(b, kOpt, 0x10B);             // PE32
  Put32(b, kOpt + 28, 0x10000000);   // image base
  Put32(b, kOpt + 32, 0x1000);       // section alignment
  Put32(b, kOpt + 36, 0x200);        // file alignment
  Put16(b, kOpt + 40, 4);            // OS version
  Put16(b, kOpt + 48, 4);            // subsystem version
  Put32(b, kOpt + 56, kRva + ((rawSize + 0xFFF) & ~0xFFFu));  // image size
  Put32(b, kOpt + 60, kRawPtr);      // headers size
  Put16(b, kOpt + 68, 2);            // GUI subsystem
  Put32(b, kOpt + 72, 0x100000);     // stack reserve
  Put32(b, kOpt + 76, 0x1000);       // stack commit
  Put32(b, kOpt + 80, 0x100000);     // heap reserve
  Put32(b, kOpt + 84, 0x1000);       // heap commit
  Put32(b, kOpt + 92, 16);           // data directories
  Put32(b, kOpt + 96 + 2 * 8, kRva);  // resource table
  Put32(b, kOpt + 96 + 2 * 8 + 4, static_cast<uint32_t>(dataAt));
  const char name[8] = ".rsrc";
  for (int k = 0; k < 8; ++k) b[kSection + k] = static_cast<uint8_t>(name[k]);
  Put32(b, kSection + 8, dataAt);    // virtual size
  Put32(b, kSection + 12, kRva);
  Put32(b, kSection + 16, rawSize);
  Put32(b, kSection + 20, kRawPtr);
  Put32(b, kSection + 36, 0x40000040);  // initialised data, readable
  b.insert(b.end(), rs.begin(), rs.end());
  return b;
}

}  // namespace testpe
