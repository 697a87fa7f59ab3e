#include "engine/formats/bh/unbh.h"

#include "engine/codec/zip_entry_input.h"
#include "engine/codec/zip_password.h"
#include "engine/core/archive_range_input.h"
#include "engine/core/dos_time.h"
#include "engine/core/entry_sink.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/formats/bh/bh_methods.h"

namespace engine {

struct TUnBH::RunState {
  std::string password;  // the run's current password, kept from entry to entry
  DecoderCache decoders;
  ~RunState() { WipeSecret(password); }
};

void TUnBH::ExtractEntries() {
  ExtractedCount = 0;
  RunState state;
  RunReported(true, ArchiveFile, [&](Run&) { Walk(state); });
}

void TUnBH::SkipEntry() { ReportArchiveWarning(OutputPath, "0", msg::SkippedFile); }

void TUnBH::Walk(RunState& run) {
  const int64_t first = ArchiveStart > 0 ? ArchiveStart - 1 : 0;
  int64_t pos = first;
  ArchiveEnd = Input.Size();
  while (!StopRequested()) {
    BhHeader h;
    switch (ReadBhHeader(Input, pos, h)) {
      case BhRead::NotHeader:
        switch (CheckBhEnd(Input, first, pos)) {
          case BhEnd::Trailer: return;
          case BhEnd::Cut: RaiseArchiveError(ArchiveFile, msg::ReadError);
          case BhEnd::Damaged: RaiseArchiveError(ArchiveFile, msg::BadFileHeader);
        }
        return;
      case BhRead::Invalid:
        // A size field of 0 (or one that disagrees with the name) marks no entry: the next
        // header is looked for right behind the fixed part.
        pos += int64_t{kBhHeaderSize};
        continue;
      case BhRead::NameCut:
        RaiseArchiveError(ArchiveFile, msg::ReadError);
      case BhRead::Ok:
        break;
    }
    HeaderPos = pos;
    const int64_t dataPos = pos + static_cast<int64_t>(h.DataOffset());
    if (!ExtractEntry(run, h, dataPos)) return;
    // The packed size is read unsigned, so the next header always lies behind this one: a
    // size that would point back at a header cannot make the walk go round.
    pos += static_cast<int64_t>(h.NextOffset());
  }
}

bool TUnBH::ExtractEntry(RunState& run, const BhHeader& h, int64_t dataPos) {
  const std::string stored = h.name.substr(0, h.name.find('\0'));
  if (!BuildOutputName(StoredNameOutput(stored, NameCodePage::Cp437))) {
    ReportArchiveWarning(stored, "0", msg::InvalidFileName);
    return true;
  }
  if (!MatchFileSpec(OutputPath, FileSpec)) {
    SkipEntry();
    return true;
  }
  if (!AskOwner(true, ExtractedCount + 1)) {
    SkipEntry();
    return true;
  }
  // The method is known before any password is asked for or anything is written, so an
  // existing file stays untouched. Method 2 has no known coding: it is refused like the rest.
  const MethodEntry* method = FindMethod(BhMethods(), h.method);
  if (!method) {
    RefuseEntry(msg::UnsupportedMethod);
    SkipEntry();
    return true;
  }
  uint64_t packed = h.packedSize;
  ZipKeys keys;
  ZipKeys* decrypt = nullptr;
  if (h.Encrypted()) {
    uint8_t header[kBhCryptHeaderSize];
    if (packed < kBhCryptHeaderSize || !Input.ReadExact(dataPos, header, sizeof header)) {
      RefuseEntry(msg::ReadError);
      SkipEntry();
      return true;
    }
    const ZipCryptFields fields{h.flags, h.DosTime(), h.crc32};
    if (!FindZipPassword(*this, run.password, header, fields, fields, keys)) {
      if (OnEnd) OnEnd(this, OutputPath, false);
      return false;
    }
    dataPos += int64_t{kBhCryptHeaderSize};
    packed -= kBhCryptHeaderSize;
    // Stored data is never encrypted. Fuse data is, with a key stream that starts afresh from
    // the password rather than going on from the encryption header.
    if (h.method != kBhMethodStored) {
      keys.Init(run.password);
      decrypt = &keys;
    }
  }
  // An entry counts once it was decoded, whether its CRC then matched or not.
  if (DecodeEntry(run, h, *method, dataPos, packed, decrypt)) ++ExtractedCount;
  keys.Wipe();
  return true;
}

bool TUnBH::DecodeEntry(RunState& run, const BhHeader& h, const MethodEntry& method, int64_t dataPos,
                        uint64_t packed, ZipKeys* keys) {
  EntrySink sink;
  if (!OpenEntrySink(sink)) {
    SkipEntry();
    return false;
  }
  sink.SetCheck(CrcKind::Crc32Register);
  sink.SetLimit(h.originalSize);
  // Only the decoder reports progress; stored data is copied without it.
  if (h.method != kBhMethodStored) sink.OnWritten = EntryProgress(h.originalSize);
  ZipEntryInput in(Input, dataPos, packed, keys);
  try {
    method.decode(DecodeRequest{h.originalSize, 0, 0, {}}, in, sink, run.decoders);
  } catch (const E_RAISE& e) {
    FailEntry(sink, e.Code);
    SkipEntry();
    return false;
  }
  std::optional<int64_t> mtime;
  if (GetSetDateTo() != TSetDate::CurDate) mtime = DosDateTimeToUnix(h.dosDateTime);
  FinishEntry(sink, sink.Crc() == h.crc32 && sink.BytesWritten() == h.originalSize, mtime);
  return true;
}

}  // namespace engine
