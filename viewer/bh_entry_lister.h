#pragma once
#include <cstdint>
#include <string>

#include "engine/formats/bh/blak_hole.h"

namespace viewer {

// Parcelpeek's BH component: the engine's BH writer plus the entry lister with which the viewer
// re-reads an archive's own entries (to compress them again).
class TBlakHole : public engine::TBlakHole {
 public:
  // Walks the entries of ArchiveFile from its archive start and fires OnRead(Self, n) for each,
  // n counting from 1, with the entry fields set. FileName is the stored name confined to a
  // relative path (drive, leading separators, "." and ".." removed), with StoreDirs below
  // SearchFolder. An entry without a date leaves FileDate at 0. Stream errors end the walk with
  // the warning 25135; a name cut short raises 25135 (after OnError). Without an OnRead handler
  // the first entry gives the warning 25170 and nothing is listed.
  void ListArchive();
  // PackedSize, UnpackedSize and Ratio (percent saved, at least 1 when anything was saved).
  void CalcRatio(uint32_t Packed, uint32_t Unpacked);
  static std::string GetMethodName(uint8_t Method);
};

}  // namespace viewer
