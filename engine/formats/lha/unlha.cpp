#include "engine/formats/lha/unlha.h"

#include "engine/core/entry_sink.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/formats/lha/lha_header.h"
#include "engine/formats/lha/lha_methods.h"
#include "engine/formats/zip/zip_entry_input.h"

namespace engine {

void TUnLHA::ExtractEntries() {
  ExtractedCount = 0;
  Run run(*this);
  DecoderCache decoders;
  int64_t pos = ArchiveStart > 1 ? ArchiveStart - 1 : 0;
  LhaHeader h;
  while (!Cancel) {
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
    pos = h.next;
    if (read == LhaRead::BadHeader) {
      ReportArchiveWarning(ArchiveFile, "0", msg::BadFileHeader);
      continue;
    }
    if (!BuildOutputName(StoredNameText(h.name))) {
      ReportArchiveWarning(h.name, "0", msg::InvalidFileName);
      continue;
    }
    if (!MatchFileSpec(OutputPath, FileSpec)) continue;
    if (h.IsFolder()) {
      MakeFolderEntry();
      continue;
    }
    if (!AskOwner(true, ExtractedCount + 1)) continue;
    ExtractEntry(h, decoders);
  }
}

void TUnLHA::ExtractEntry(const LhaHeader& h, DecoderCache& decoders) {
  // The method is known before anything is written, so an existing file stays untouched.
  const MethodEntry* method = FindMethod(LhaMethods(), h.MethodDigit());
  if (!method) {
    ReportArchiveWarning(OutputPath, "0", msg::UnsupportedMethod);
    if (OnEnd) OnEnd(this, OutputPath, false);
    return;
  }
  EntrySink sink;
  if (!OpenEntrySink(sink)) return;
  sink.SetCheck(CrcKind::Crc16);
  sink.SetLimit(h.original);
  ZipEntryInput in(Input, h.dataPos, h.packed);
  in.OnRead = EntryProgress(h.packed, h.MethodDigit() == '0');
  try {
    method->decode(DecodeRequest{h.original, 0, 0, {}}, in, sink, decoders);
  } catch (const E_RAISE& err) {
    return FailEntry(sink, err.Code);
  }
  if (FinishEntry(sink, sink.Crc() == h.crc && sink.BytesWritten() == h.original)) ++ExtractedCount;
}

}  // namespace engine
