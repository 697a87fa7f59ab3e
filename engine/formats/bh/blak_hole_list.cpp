// The BH writer's own walk over an archive's entries: the headers as ReadBhHeader reads them, the
// fields as the writer names them.
#include "engine/core/archive_input.h"
#include "engine/core/date_time.h"
#include "engine/core/safe_path.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/formats/bh/blak_hole.h"
#include "engine/messages.h"

namespace engine {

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
  Ratio = SavedPercent(Packed, Unpacked);
}

void TBlakHole::ListArchive() {
  ArchiveInput in;
  if (!in.Open(ArchiveFile)) {
    ReportArchiveWarning(ArchiveFile, "0", msg::ReadError);
    return;
  }
  int64_t pos = ArchiveStart > 1 ? ArchiveStart - 1 : 0;
  int count = 0;
  for (;;) {
    BhHeader h;
    const BhRead r = ReadBhHeader(in, pos, h);
    if (r == BhRead::NotHeader) break;
    if (r == BhRead::NameCut) RaiseArchiveError(ArchiveFile, msg::ReadError);
    // Valid or not, a header is followed by its packed data (an invalid one's name is not read).
    pos += static_cast<int64_t>(r == BhRead::Ok ? h.NextOffset() : kBhHeaderSize + uint64_t{h.packedSize});
    if (r != BhRead::Ok) continue;
    // The name becomes a file mask of the next run: the file extraction wrote (the name read
    // in code page 437), and it may not reach outside the folder it is searched in.
    const std::string confined = ConfineStoredName(StoredNameOutput(h.name, NameCodePage::Cp437));
    if (confined.empty()) continue;
    FileName = StoreDirs ? AddBackslash(SearchFolder()) + confined : confined;
    if (!OnRead) {
      ReportArchiveWarning(ArchiveFile, "0", msg::NoOnGetFiles);
      return;
    }
    VersionMadeBy = h.versionMadeBy;
    FileDate = h.dosDateTime > 0 ? DosToDateTime(h.dosDateTime) : 0;
    VersionNeeded = h.versionNeeded;
    CRC = h.crc32;
    MethodName = GetMethodName(h.method);
    MethodCode = h.method;
    ExternalAttr = h.attributes;
    CalcRatio(h.packedSize, h.originalSize);
    OnRead(this, ++count);
  }
}

}  // namespace engine
