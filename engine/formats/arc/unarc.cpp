/*
 * Extracts ARC entries: Walk finds each header's marker, parses the header and hands the entry to
 * ExtractEntry, which checks the name, the file spec and the owner, looks up the method and
 * decodes the packed bytes into a sink capped at the unpacked size that computes a CRC-16. The
 * walk ends at the end header, when no marker is found, when a header is cut off, or on a stop
 * request. HeaderPos is set for every entry header reached, and ExtractedCount counts the entries
 * whose decoding returned.
 */
#include "engine/formats/arc/unarc.h"

#include "engine/codec/method_table.h"
#include "engine/core/archive_range_input.h"
#include "engine/core/dos_time.h"
#include "engine/core/entry_sink.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/formats/arc/arc_methods.h"

namespace engine {

namespace {
// FindMarker reads this many bytes plus one, so up to 10 stray bytes may stand before a marker.
constexpr int kMaxStrayBytes = 10;
}

void TUnARC::ExtractEntries() {
  ExtractedCount = 0;
  RunReported(true, ArchiveFile, [this](Run&) { Walk(); });
}

int64_t TUnARC::FindMarker(int64_t pos) {
  uint8_t look[kMaxStrayBytes + 1];
  // Near the end of the file fewer bytes come back; only those are searched.
  const size_t got = Input.ReadAt(pos, look, sizeof look);
  for (size_t i = 0; i < got; ++i)
    if (look[i] == kArcMarker) return pos + static_cast<int64_t>(i);
  ReportArchiveWarning(ArchiveFile, "0", msg::InvalidArchive);
  return -1;
}

void TUnARC::Walk() {
  // ArchiveStart counts from 1, so 1 gives position 0; zero or less also starts at the file's
  // beginning.
  int64_t pos = ArchiveStart > 0 ? ArchiveStart - 1 : 0;
  ArchiveEnd = Input.Size();
  while (!StopRequested()) {
    const int64_t at = FindMarker(pos);
    if (at < 0) return;
    uint8_t raw[kArcHeaderSize];
    const size_t got = Input.ReadAt(at, raw, sizeof raw);
    ArcHeader h;
    if (!ParseArcHeader(raw, got, h)) {
      // The file ends inside a header: there is no end mark.
      ReportArchiveWarning(ArchiveFile, "0", msg::InvalidArchive);
      return;
    }
    if (h.IsEnd()) return;
    HeaderPos = at;
    // The packed data follows the header at the header's own parsed length.
    const int64_t dataPos = at + static_cast<int64_t>(h.Length());
    ExtractEntry(h, dataPos);
    // Sizes are unsigned: the walk only ever moves forward.
    pos = dataPos + static_cast<int64_t>(h.packedSize);
  }
}

void TUnARC::SkipEntry() { ReportArchiveWarning(OutputPath, "0", msg::SkippedFile); }

void TUnARC::ExtractEntry(const ArcHeader& h, int64_t dataPos) {
  // ARC keeps base names only; "." and ".." name no file.
  const std::string name = ExtractFileName(ConvertSlashes(h.name));
  // Such names get only the invalid-name warning, not the skipped-file one from SkipEntry.
  if (name.empty() || name == "." || name == ".." || !BuildOutputName(StoredNameOutput(name, NameCodePage::Cp437))) {
    ReportArchiveWarning(h.name, "0", msg::InvalidFileName);
    return;
  }
  if (!MatchFileSpec(OutputPath, FileSpec)) return SkipEntry();
  if (!AskOwner(false, ExtractedCount)) {
    ReportArchiveWarning(OutputPath, "0", msg::SkippedFile);
    return SkipEntry();
  }
  // The method is known before anything is written, so an existing file stays untouched.
  const MethodEntry* method = FindMethod(ArcMethods(), h.method);
  if (!method) {
    RefuseEntry(msg::UnsupportedMethod);
    return;
  }
  EntrySink sink;
  if (!OpenEntrySink(sink)) return SkipEntry();
  sink.SetCheck(CrcKind::Crc16);
  // The sink takes no more than the header's unpacked size.
  sink.SetLimit(h.unpackedSize);
  sink.OnWritten = EntryProgress(h.unpackedSize);
  ArchiveRangeInput in(Input, dataPos, h.packedSize);
  DecoderCache cache;
  try {
    method->decode(DecodeRequest{h.unpackedSize, 0, 0, {}}, in, sink, cache);
  } catch (const E_RAISE& e) {
    FailEntry(sink, e.Code);
    return SkipEntry();
  }
  // Counted once decoding returns, before the CRC and size are compared.
  ++ExtractedCount;
  std::optional<int64_t> mtime;
  if (GetSetDateTo() != TSetDate::CurDate) mtime = DosDateTimeToUnix(h.DosDateTime());
  // A mismatch in either CRC or written size is passed to FinishEntry as a failed check; SkipEntry
  // then reports the entry if FinishEntry returns false.
  if (!FinishEntry(sink, sink.Crc() == h.crc && sink.BytesWritten() == h.unpackedSize, mtime)) SkipEntry();
}

}  // namespace engine
