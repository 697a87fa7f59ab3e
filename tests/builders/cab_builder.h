#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testbuild {

struct CabFile {
  std::string name;  // "\" separated
  std::string data;
  uint32_t dosDateTime = 0;
  uint16_t attributes = 0x20;
  uint16_t folder = 0;  // index into CabArchive::folderTypes, or 0xFFFD to 0xFFFF (spanning)
  // A file spanning cabinets: its whole size and its offset in the merged folder (data holds
  // only this cabinet's part).
  std::optional<uint32_t> declaredSize;
  std::optional<uint32_t> folderOffset;
};

// A cabinet whose folders each hold their files' bytes in one uncompressed data block
// (listing never decodes, so the compression type is only a label).
struct CabArchive {
  std::vector<CabFile> files;
  std::vector<uint16_t> folderTypes{0};
  std::string prevCabinet, prevDisk;  // non-empty name: flag 1
  std::string nextCabinet, nextDisk;  // non-empty name: flag 2
  uint16_t headerReserve = 0;         // non-zero: flag 4 with that many reserved bytes
  // A folder continued across cabinets splits one data block: its part in the first cabinet
  // says 0 uncompressed bytes, its part in the next counts the bytes of both parts.
  bool lastBlockContinues = false;
  uint16_t firstBlockCarry = 0;  // bytes of the first block that lie in the previous cabinet
  uint16_t setId = 0x1234;
  uint16_t cabinetIndex = 0;
};

std::string BuildCab(const CabArchive& cab);

}  // namespace testbuild
