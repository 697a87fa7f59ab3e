#include "viewer/bh_entry_lister.h"

#include "engine/core/archive_input.h"
#include "engine/core/date_time.h"
#include "engine/core/safe_path.h"
#include "engine/core/shared_routines.h"

namespace viewer {

using engine::BhHeader;
using engine::BhRead;

std::string TBlakHole::GetMethodName(uint8_t Method) {
  switch (Method) {
    case 0: return "Stored";
    case 1: return "Fused";
    case 2: return "Inflated";
    case 3: return "Ionized";
    default: return "Unknown";
  }
}

void TBlakHole::CalcRatio(uint32_t Packed, uint32_t Unpacked) {
  PackedSize = Packed;
  UnpackedSize = Unpacked;
  Ratio = engine::SavedPercent(Packed, Unpacked);
}

void TBlakHole::ListArchive() {
  engine::ArchiveInput in;
  if (!in.Open(ArchiveFile)) {
    ReportArchiveWarning(ArchiveFile, "0", engine::msg::ReadError);
    return;
  }
  int64_t pos = ArchiveStart > 1 ? ArchiveStart - 1 : 0;
  int count = 0;
  for (;;) {
    BhHeader h;
    const BhRead r = engine::ReadBhHeader(in, pos, h);
    if (r == BhRead::NotHeader) break;
    if (r == BhRead::NameCut) RaiseArchiveError(ArchiveFile, engine::msg::ReadError);
    // Valid or not, a header is followed by its packed data (an invalid one's name is not read).
    pos += static_cast<int64_t>(engine::kBhHeaderSize) + (r == BhRead::Ok ? h.nameLength : 0) + h.packedSize;
    if (r != BhRead::Ok) continue;
    // The name becomes a file mask of the next run: it may not reach outside the
    // folder it is searched in.
    const std::string confined = engine::ConfineStoredName(h.name);
    if (confined.empty()) continue;
    FileName = StoreDirs ? engine::AddBackslash(SearchFolder()) + confined : confined;
    if (!OnRead) {
      ReportArchiveWarning(ArchiveFile, "0", engine::msg::NoOnGetFiles);
      return;
    }
    VersionMadeBy = h.versionMadeBy;
    FileDate = h.dosDateTime > 0 ? engine::DosToDateTime(h.dosDateTime) : 0;
    VersionNeeded = h.versionNeeded;
    CRC = h.crc32;
    MethodName = GetMethodName(h.method);
    MethodCode = h.method;
    ExternalAttr = h.attributes;
    CalcRatio(h.packedSize, h.originalSize);
    OnRead(this, ++count);
  }
}

}  // namespace viewer
