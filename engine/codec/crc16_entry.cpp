#include "engine/codec/method_table.h"
#include "engine/core/archive_range_input.h"
#include "engine/core/components.h"
#include "engine/core/entry_sink.h"

namespace engine {

TUnBase::EntryOutcome TUnBase::ExtractCrc16Entry(const MethodEntry* method, const Crc16Entry& e,
                                                 DecoderCache& decoders) {
  // The method is known before anything is written, so an existing file stays untouched.
  if (!method) {
    RefuseEntry(msg::UnsupportedMethod);
    return EntryOutcome::NotDecoded;
  }
  EntrySink sink;
  if (!OpenEntrySink(sink)) return EntryOutcome::NotDecoded;
  sink.SetCheck(CrcKind::Crc16);
  sink.SetLimit(e.original);
  ArchiveRangeInput in(Input, e.dataPos, e.packed);
  in.OnRead = EntryProgress(e.packed, e.stored);
  try {
    method->decode(DecodeRequest{e.original, 0, 0, {}}, in, sink, decoders);
  } catch (const E_RAISE& err) {
    // A damaged code table or a stream cut short is damaged data, which the user learns as the
    // CRC check's failure; the partial file is dropped all the same.
    const bool damaged = err.Code == msg::BadHuffmanCode || err.Code == msg::ReadError;
    FailEntry(sink, damaged ? msg::CrcFailed : err.Code);
    return EntryOutcome::NotDecoded;
  }
  const bool passed = FinishEntry(sink, sink.Crc() == e.crc && sink.BytesWritten() == e.original, e.mtime);
  return passed ? EntryOutcome::Extracted : EntryOutcome::CheckFailed;
}

}  // namespace engine
