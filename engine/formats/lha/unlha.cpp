/*
 * Walks an LHA archive header by header from ArchiveStart and extracts each entry that passes the
 * checks. ExtractEntries reads a header and, from the result, stops, skips or goes on; it then
 * builds and filters the output name, makes folders directly, and asks the owner before
 * ExtractEntry hands the entry's data position, sizes and CRC to the shared CRC-16 extractor.
 */
#include "engine/formats/lha/unlha.h"

#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/formats/lha/lha_header.h"
#include "engine/formats/lha/lha_methods.h"

namespace engine {

void TUnLHA::ExtractEntries() {
  ExtractedCount = 0;
  Run run(*this);
  DecoderCache decoders;
  // An ArchiveStart of 0 or 1 starts at byte 0; a larger one starts at the byte before it.
  int64_t pos = ArchiveStart > 1 ? ArchiveStart - 1 : 0;
  LhaHeader h;
  while (!StopRequested()) {
    HeaderPos = pos;
    const LhaRead read = ReadLhaHeader(Input, pos, h);
    if (read == LhaRead::End) break;
    if (read == LhaRead::Truncated) {
      ReportArchiveWarning(ArchiveFile, "0", msg::ReadError);
      break;
    }
    if (read == LhaRead::Unsupported) {
      // Another header layout: where the next header lies is not known for sure.
      ReportArchiveWarning(ArchiveFile, "0", msg::UnsupportedVersion);
      break;
    }
    if (read == LhaRead::Damaged) {
      // Where the next header lies is unknown: the rest of the archive cannot be walked.
      ReportArchiveWarning(ArchiveFile, "0", msg::BadFileHeader);
      break;
    }
    // Taken before the BadHeader check, so such a header, whose successor is known, is skipped and
    // does not end the walk.
    pos = h.next;
    if (read == LhaRead::BadHeader) {
      ReportArchiveWarning(ArchiveFile, "0", msg::BadFileHeader);
      continue;
    }
    if (!BuildOutputName(StoredNameOutput(h.name, h.NamePage()))) {
      ReportArchiveWarning(h.name, "0", msg::InvalidFileName);
      continue;
    }
    // Entries outside FileSpec are passed over without a warning.
    if (!MatchFileSpec(OutputPath, FileSpec)) continue;
    if (h.IsFolder()) {
      MakeFolderEntry();
      continue;
    }
    // Folders skip this question; the number offered is the one this entry would get.
    if (!AskOwner(true, ExtractedCount + 1)) continue;
    ExtractEntry(h, decoders);
  }
}

void TUnLHA::ExtractEntry(const LhaHeader& h, DecoderCache& decoders) {
  const Crc16Entry data{h.dataPos, h.packed, h.original, h.crc, h.MethodDigit() == '0', std::nullopt};
  if (ExtractCrc16Entry(FindMethod(LhaMethods(), h.MethodDigit()), data, decoders) == EntryOutcome::Extracted)
    ++ExtractedCount;
}

}  // namespace engine
