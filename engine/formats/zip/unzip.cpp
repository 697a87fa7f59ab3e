#include "engine/formats/zip/unzip.h"

#include <algorithm>
#include <memory>

#include "engine/core/entry_sink.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/formats/zip/zip_entry_attributes.h"
#include "engine/formats/zip/zip_directory.h"
#include "engine/formats/zip/zip_entry_input.h"
#include "engine/formats/zip/zip_methods.h"
#include "engine/formats/zip/zip_password.h"

namespace engine {

namespace {
constexpr size_t kCryptHeaderSize = 12;
}

struct TUnZIP::RunState {
  int64_t base = 0;             // what offsets in the directory are counted from
  std::string password;         // the run's current password
  bool nothingExtracted = true;
  bool stop = false;            // a refused password ends the walk
  std::vector<int64_t> overlapping;  // local header offsets of entries that share bytes (sorted)
  DecoderCache decoders;
  ~RunState() { WipeSecret(password); }
};

void TUnZIP::ExtractEntries() {
  ExtractedCount = 0;
  HeaderPos = 0;
  BuildOutputName("");
  RunState state;
  try {
    Run run(*this);
    Walk(state);
  } catch (const E_RAISE&) {
    // Reported through OnError where it was raised; the run ends here.
  }
}

int64_t TUnZIP::FindCentralDirectory(RunState& run) {
  ZipDirectory dir;
  const ZipDirectoryFind found = FindZipDirectory(Input, ZipOffsetBase(SfxArchiveOffset, ArchiveStart), dir);
  // A comment cut short is a truncated archive.
  if (found == ZipDirectoryFind::NoEndRecord || dir.end.CommentCut(Input.Size()))
    RaiseArchiveError(ArchiveFile, msg::UnknownFileType);
  if (dir.end.NeedsZip64() || dir.zip64Locator) RaiseArchiveError(ArchiveFile, msg::Zip64NotSupported);
  if (dir.end.IsSplit()) RaiseArchiveError(ArchiveFile, msg::SplitZipNotSupported);
  // An archive without entries names no central header.
  if (found == ZipDirectoryFind::NoDirectory || dir.start == dir.endRecords)
    RaiseArchiveError(ArchiveFile, msg::HeaderIdError);
  run.base = dir.base;
  ArchiveEnd = Input.Size();
  return dir.start;
}

bool TUnZIP::ReadCentralRecord(int64_t pos, Entry& e) {
  if (pos >= ArchiveEnd || !ReadZipCentralHeader(Input, pos, e.header) || !e.header.SignatureValid()) return false;
  e.name.resize(e.header.nameLength);
  if (Input.ReadAt(pos + int64_t{kZipCentralHeaderSize}, e.name.data(), e.name.size()) != e.name.size())
    return false;
  e.name.resize(std::min(e.name.size(), e.name.find('\0')));
  return true;
}

void TUnZIP::FindOverlaps(int64_t pos, RunState& run) {
  // Entries whose local header lies inside another entry's bytes (or shares its start) make
  // a few bytes expand many times over; they are refused. The lower bound of an entry's
  // extent leaves out its local extra field, which the directory does not give.
  std::vector<std::pair<int64_t, int64_t>> extents;  // local header offset, end of its data
  Entry e;
  while (ReadCentralRecord(pos, e)) {
    if (e.header.NeedsZip64()) RaiseArchiveError(ArchiveFile, msg::Zip64NotSupported);
    int64_t start = e.header.localHeaderOffset;
    extents.emplace_back(start, start + int64_t{kZipLocalHeaderSize} + e.header.nameLength + e.header.packedSize);
    pos += static_cast<int64_t>(e.header.RecordLength());
  }
  std::sort(extents.begin(), extents.end());
  for (size_t k = 0; k + 1 < extents.size(); ++k) {
    if (extents[k + 1].first < extents[k].second) run.overlapping.push_back(extents[k].first);
    if (extents[k + 1].first == extents[k].first) run.overlapping.push_back(extents[k + 1].first);
  }
  std::sort(run.overlapping.begin(), run.overlapping.end());
}

void TUnZIP::Walk(RunState& run) {
  int64_t pos = FindCentralDirectory(run);
  FindOverlaps(pos, run);
  Entry e;
  while (!Cancel && !run.stop && ReadCentralRecord(pos, e)) {
    pos += static_cast<int64_t>(e.header.RecordLength());
    HeaderPos = pos;
    if (!BuildOutputName(StoredNameText(e.name))) {
      ReportArchiveWarning(e.name, "0", msg::InvalidFileName);
      continue;
    }
    if (ZipEntryIsFolderOrLabel(e.header, e.name)) {
      if (!(e.header.externalAttributes & kDosVolumeLabel) && MatchFileSpec(OutputPath, FileSpec) &&
          MakeFolderEntry())
        run.nothingExtracted = false;
      continue;
    }
    if (!MatchFileSpec(OutputPath, FileSpec)) continue;
    ExtractEntry(e, run);
  }
  if (run.nothingExtracted) RaiseArchiveError(ArchiveFile, msg::NothingToDo);
}

void TUnZIP::ExtractEntry(const Entry& e, RunState& run) {
  const ZipCentralHeader& ch = e.header;
  const int64_t localPos = run.base + int64_t{ch.localHeaderOffset};
  HeaderPos = localPos;
  ZipLocalHeader lh;
  if (!ReadZipLocalHeader(Input, localPos, lh) || !lh.SignatureValid()) {
    ReportArchiveWarning(OutputPath, "0", msg::InconsistentLocalHeader);
    return;
  }
  ++ExtractedCount;
  if (!AskOwner(true, ExtractedCount)) return;

  auto fail = [&](int code) {
    ReportArchiveWarning(OutputPath, "0", code);
    if (OnEnd) OnEnd(this, OutputPath, false);
  };
  if (std::binary_search(run.overlapping.begin(), run.overlapping.end(), int64_t{ch.localHeaderOffset}))
    return fail(msg::OverlappingEntries);
  // The method is known before anything is written, so an existing file stays untouched.
  const MethodEntry* method = FindMethod(ZipMethods(), ch.method);
  if (!method) {
    run.nothingExtracted = false;
    return fail(msg::UnsupportedMethod);
  }

  int64_t dataPos = localPos + static_cast<int64_t>(lh.DataOffset());
  uint64_t packed = ch.packedSize;
  ZipKeys keys;
  ZipKeys* decrypt = nullptr;
  if (lh.flags & kZipFlagEncrypted) {
    uint8_t header[kCryptHeaderSize];
    if (packed < kCryptHeaderSize || Input.ReadAt(dataPos, header, sizeof header) != sizeof header)
      return fail(msg::ReadError);
    ZipCryptFields central{ch.flags, ch.dosTime, ch.crc32};
    ZipCryptFields local{lh.flags, lh.dosTime, lh.crc32};
    if (!FindZipPassword(*this, run.password, header, central, local, keys)) {
      run.stop = true;
      return;
    }
    decrypt = &keys;
    dataPos += kCryptHeaderSize;
    packed -= kCryptHeaderSize;
  }
  run.nothingExtracted = false;
  UnzipEntry(e, *method, dataPos, packed, decrypt, run.decoders);
  keys.Wipe();
}

void TUnZIP::UnzipEntry(const Entry& e, const MethodEntry& method, int64_t dataPos, uint64_t packedSize,
                        ZipKeys* keys, DecoderCache& decoders) {
  const ZipCentralHeader& ch = e.header;
  EntrySink sink;
  if (!OpenEntrySink(sink)) return;
  sink.SetCheck(CrcKind::Crc32);
  sink.SetLimit(ch.unpackedSize);
  ZipEntryInput in(Input, dataPos, packedSize, keys);
  in.OnRead = EntryProgress(packedSize, ch.method == 0);
  DecodeRequest request{ch.unpackedSize, ch.flags, 0, {}};
  request.warn = [this](const std::string& text) {
    // Explode's tree warnings; the ambiguous-tree text has an id of its own.
    ReportArchiveWarning(OutputPath, "0",
                         text.rfind("Ambiguous", 0) == 0 ? msg::AmbiguousShannonFano : msg::InvalidCode);
  };
  try {
    method.decode(request, in, sink, decoders);
  } catch (const E_RAISE& err) {
    // The entry is dropped; an existing file of that name stays as it was.
    return FailEntry(sink, err.Code);
  }
  std::optional<int64_t> mtime;
  if (GetSetDateTo() != TSetDate::CurDate) mtime = DosDateTimeToUnix(ch.DosDateTime());
  FinishEntry(sink, sink.Crc() == ch.crc32 && sink.BytesWritten() == ch.unpackedSize, mtime, ZipEntryMode(ch));
}

}  // namespace engine
