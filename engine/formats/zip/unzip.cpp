#include "engine/formats/zip/unzip.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/codec/method_table.h"
#include "engine/codec/zip_entry_input.h"
#include "engine/codec/zip_password.h"
#include "engine/core/entry_sink.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/formats/zip/zip_directory.h"
#include "engine/formats/zip/zip_entry_attributes.h"
#include "engine/formats/zip/zip_methods.h"

namespace engine {

namespace {
constexpr size_t kCryptHeaderSize = 12;
constexpr uint32_t kSaturated = 0xFFFFFFFF;
}  // namespace

struct TUnZIP::RunState {
  ZipDirectory dir;
  std::string password;  // the run's current password
  bool nothingExtracted = true;
  bool stop = false;                 // a refused password ends the walk
  // Where the local headers lie, for the overlap check. Writers list the entries in the order
  // of their data: then the next record's header is the next one in the file and nothing is
  // kept. Otherwise every entry's offset is kept, sorted.
  bool offsetsInOrder = true;
  std::vector<int64_t> localOffsets;
  std::optional<int64_t> following;  // in order: the local header of the record after the current one
  std::string localName;             // the local header's name of the current entry
  std::string nameText;              // the current entry's name as it is written
  DecoderCache decoders;
  ~RunState() { WipeSecret(password); }

  int64_t LocalOffset(const ZipEntrySizes& s) const { return static_cast<int64_t>(s.localOffset) + dir.base; }
  int64_t LocalOffset(const ZipCentralEntry& e) const { return LocalOffset(e.sizes); }
  // The first local header after `at` in the file; `shared` tells whether another entry's
  // header is at `at` too.
  std::optional<int64_t> NextLocalHeader(int64_t at, bool& shared) const {
    if (offsetsInOrder) {
      shared = false;
      return following;
    }
    const auto range = std::equal_range(localOffsets.begin(), localOffsets.end(), at);
    shared = range.second - range.first > 1;
    if (range.second == localOffsets.end()) return std::nullopt;
    return *range.second;
  }
};

void TUnZIP::ExtractEntries() {
  ExtractedCount = 0;
  HeaderPos = 0;
  BuildOutputName("");
  RunState state;
  RunReported(false, ArchiveFile, [&](Run& run) { Walk(state, run); });
}

void TUnZIP::CheckCentralDirectory(RunState& run) {
  ZipDirectory& dir = run.dir;
  const ZipDirectoryFind found = FindZipDirectory(Input, ZipOffsetBase(SfxArchiveOffset, ArchiveStart), dir);
  // A comment cut short is a truncated archive.
  if (found == ZipDirectoryFind::NoEndRecord || dir.end.CommentCut(Input.Size()))
    RaiseArchiveError(ArchiveFile, msg::UnknownFileType);
  if (dir.end.IsSplit()) RaiseArchiveError(ArchiveFile, msg::SplitZipNotSupported);
  // An archive without entries names no central header.
  if (found == ZipDirectoryFind::NoDirectory || dir.start == dir.endRecords)
    RaiseArchiveError(ArchiveFile, msg::HeaderIdError);
  ArchiveEnd = Input.Size();

  // The whole directory is read once before anything is written: a record that does not parse
  // or a count that differs from the end record's means entries were lost, and the archive is
  // refused instead of half extracted. Writers without ZIP64 store the count modulo 65536.
  ZipCentralReader reader(Input, dir.start, dir.endRecords);
  ZipEntrySizes sizes;
  std::optional<int64_t> last;
  while (reader.Next(sizes)) {
    const int64_t at = run.LocalOffset(sizes);
    if (last && at <= *last) run.offsetsInOrder = false;
    last = at;
  }
  const bool countMatches = dir.zip64Locator && dir.entries != dir.end.totalEntries
                                ? reader.Count() == dir.entries
                                : reader.Count() % 65536 == dir.entries % 65536;
  if (reader.Broken() || !countMatches) RaiseArchiveError(ArchiveFile, msg::NoCentralHeader);
  if (run.offsetsInOrder) return;
  // Rare (a directory rewritten in another order, or entries sharing a header): a second
  // reading keeps every offset.
  ZipCentralReader again(Input, dir.start, dir.endRecords);
  while (again.Next(sizes)) run.localOffsets.push_back(run.LocalOffset(sizes));
  std::sort(run.localOffsets.begin(), run.localOffsets.end());
}

void TUnZIP::Walk(RunState& run, Run& active) {
  CheckCentralDirectory(run);
  active.Activate();
  ZipCentralReader reader(Input, run.dir.start, run.dir.endRecords);
  // One record read ahead: its local header bounds the current entry's data.
  ZipCentralEntry e, next;
  bool more = reader.Next(next);
  while (more && !Cancel && !CancelRequested() && !run.stop) {
    std::swap(e, next);
    more = reader.Next(next);
    run.following = more ? std::optional(run.LocalOffset(next)) : std::nullopt;
    HeaderPos = e.position;
    StoredNameOutputInto(run.nameText, e.name, ZipNamePage(e.header.versionMadeBy, e.header.flags));
    if (!BuildOutputName(run.nameText)) {
      ReportArchiveWarning(e.name, "0", msg::InvalidFileName);
      continue;
    }
    if (ZipEntryIsFolderOrLabel(e.header, e.name)) {
      if (!(e.header.externalAttributes & kDosVolumeLabel) && MakeFolderEntry())
        run.nothingExtracted = false;
      continue;
    }
    if (!MatchFileSpec(OutputPath, FileSpec)) continue;
    if (Wanted && !Wanted(StoredPath)) continue;
    ExtractEntry(e, run);
  }
  if (run.nothingExtracted) RaiseArchiveError(ArchiveFile, msg::NothingToDo);
}

void TUnZIP::ExtractEntry(const ZipCentralEntry& e, RunState& run) {
  const ZipCentralHeader& ch = e.header;
  const int64_t localPos = run.LocalOffset(e);
  HeaderPos = localPos;
  ZipLocalHeader lh;
  if (!ReadZipLocalHeader(Input, localPos, lh) || !lh.SignatureValid()) {
    ReportArchiveWarning(OutputPath, "0", msg::InconsistentLocalHeader);
    return;
  }
  ++ExtractedCount;
  if (!AskOwner(true, ExtractedCount)) return;

  if (!e.sizes.complete) return RefuseEntry(msg::Zip64NotSupported);
  if (e.sizes.disk != 0) return RefuseEntry(msg::SplitZipNotSupported);

  // The local header as stored says where the data lies. Bytes shared with another entry (its
  // local header inside this entry's data, or two entries at one offset) would let a small
  // archive expand many times over: such entries are refused.
  const int64_t dataPos = localPos + static_cast<int64_t>(lh.DataOffset());
  const uint64_t packed = e.sizes.packed;
  bool shared = false;
  const std::optional<int64_t> next = run.NextLocalHeader(localPos, shared);
  const bool overlapped = next && (static_cast<uint64_t>(*next - dataPos) < packed || *next < dataPos);
  if (shared || overlapped) return RefuseEntry(msg::OverlappingEntries);
  if (packed > static_cast<uint64_t>(Input.Size()) || dataPos > Input.Size() - static_cast<int64_t>(packed))
    return RefuseEntry(msg::ReadError);

  // Local and central records that disagree are reported as unzip does; the central record's
  // values are used, bounded by the file and checked by the CRC and the size.
  std::string& localName = run.localName;
  localName.assign(lh.nameLength, '\0');
  const bool nameRead = Input.ReadAt(localPos + int64_t{kZipLocalHeaderSize}, localName.data(), localName.size()) ==
                        localName.size();
  localName.resize(std::min(localName.size(), localName.find('\0')));
  const bool sizesKnown = !(lh.flags & kZipFlagDataDescriptor) && lh.packedSize != kSaturated &&
                          lh.unpackedSize != kSaturated;
  if (lh.method != ch.method || !nameRead || localName != e.name ||
      (sizesKnown && (lh.crc32 != ch.crc32 || lh.packedSize != packed || lh.unpackedSize != e.sizes.unpacked)))
    ReportArchiveWarning(OutputPath, "0", msg::InconsistentLocalHeader);

  // The method is known before anything is written, so an existing file stays untouched.
  const MethodEntry* method = FindMethod(ZipMethods(), ch.method);
  if (!method) {
    run.nothingExtracted = false;
    return RefuseEntry(msg::UnsupportedMethod);
  }

  int64_t from = dataPos;
  uint64_t left = packed;
  ZipKeys keys;
  ZipKeys* decrypt = nullptr;
  if (lh.flags & kZipFlagEncrypted) {
    uint8_t header[kCryptHeaderSize];
    if (left < kCryptHeaderSize || Input.ReadAt(from, header, sizeof header) != sizeof header)
      return RefuseEntry(msg::ReadError);
    ZipCryptFields central{ch.flags, ch.dosTime, ch.crc32};
    ZipCryptFields local{lh.flags, lh.dosTime, lh.crc32};
    if (!FindZipPassword(*this, run.password, header, central, local, keys)) {
      run.stop = true;
      return;
    }
    decrypt = &keys;
    from += kCryptHeaderSize;
    left -= kCryptHeaderSize;
  }
  run.nothingExtracted = false;
  UnzipEntry(e, *method, from, left, decrypt, run.decoders);
  keys.Wipe();
}

void TUnZIP::UnzipEntry(const ZipCentralEntry& e, const MethodEntry& method, int64_t dataPos, uint64_t packedSize,
                        ZipKeys* keys, DecoderCache& decoders) {
  const ZipCentralHeader& ch = e.header;
  const uint64_t unpacked = e.sizes.unpacked;
  EntrySink sink;
  if (!OpenEntrySink(sink)) return;
  sink.SetCheck(CrcKind::Crc32);
  sink.SetLimit(unpacked);
  ZipEntryInput in(Input, dataPos, packedSize, keys);
  in.OnRead = EntryProgress(packedSize, ch.method == 0);
  DecodeRequest request{unpacked, ch.flags, 0, {}};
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
  // A test keeps no file to date (the zone look-up is the dearest step of a tiny entry).
  if (!TestOnly && GetSetDateTo() != TSetDate::CurDate) mtime = DosDateTimeToUnix(ch.DosDateTime());
  FinishEntryLater(sink, sink.Crc() == ch.crc32 && sink.BytesWritten() == unpacked, mtime, ZipEntryMode(ch));
}

}  // namespace engine
