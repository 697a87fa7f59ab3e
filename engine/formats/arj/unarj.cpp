#include "engine/formats/arj/unarj.h"

#include "engine/core/archive_range_input.h"
#include "engine/core/dos_time.h"
#include "engine/core/entry_sink.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/crc.h"
#include "engine/formats/arj/arj_methods.h"

namespace engine {

namespace {

constexpr int64_t kSearchLimit = 25000;
constexpr uint8_t kMaxMinVersion = 3;
constexpr uint8_t kLastMethod = 4;

// One part of an entry on its way to the entry's output: its own CRC-32 and size are checked
// against its own header, as arj stores them per volume.
class PartOutput : public EntryOutput {
 public:
  PartOutput(EntryOutput& out, uint64_t size) : out_(out), left_(size) {}
  void Write(const uint8_t* src, size_t n) override {
    if (n > left_) throw E_RAISE(msg::BadBlock);
    out_.Write(src, n);
    Crc32Buffer(src, static_cast<ptrdiff_t>(n), crc_);
    left_ -= n;
  }
  bool Matches(uint32_t crc) const { return left_ == 0 && ~crc_ == crc; }

 private:
  EntryOutput& out_;
  uint64_t left_;
  uint32_t crc_ = 0xFFFFFFFFu;
};

bool HasWildcards(const std::string& spec) { return spec.find_first_of("*?") != std::string::npos; }

}  // namespace

struct TUnARJ::Walk {
  std::string volumeName;  // the file being read (its number in the set is VolumeId)
  int64_t next = 0;          // where the next header lies
};

void TUnARJ::ExtractEntries() {
  ExtractedCount = 0;
  VolumeId.assign(1, '0');  // not = "0": GCC 12 takes that copy for an overlapping one (-Wrestrict)
  Walk w;
  // A failure is reported under the part being read.
  RunReported(true, w.volumeName, [&](Run&) { WalkArchive(w); });
}

void TUnARJ::Warn(const Walk&, const std::string& fn, int code) { ReportArchiveWarning(fn, VolumeId, code); }

bool TUnARJ::ReadHeader(int64_t pos, ArjHeader& h, int64_t& dataPos, const std::string& fn) {
  switch (ReadArjHeader(Input, pos, h, dataPos)) {
    case ArjRead::Ok:
      return true;
    case ArjRead::End:
      return false;
    case ArjRead::BadId:
    case ArjRead::BadSize:
      RaiseArchiveError(fn, msg::BadFileHeader, VolumeId);
    case ArjRead::CrcMismatch:
      RaiseArchiveError(fn, msg::HeaderCrcError, VolumeId);
    case ArjRead::Truncated:
      break;
  }
  RaiseArchiveError(fn, msg::ReadError, VolumeId);
}

void TUnARJ::WalkArchive(Walk& w) {
  w.volumeName = ArchiveFile;
  const int64_t start = ArchiveStart > 0 ? ArchiveStart - 1 : 0;
  const int64_t size = Input.Size();
  // A self-extractor's archive may start anywhere; a plain one within its first 25000 bytes.
  int64_t limit = size - 2 <= kSearchLimit ? size - 2 : ArcType == TArcType::ArjExe ? start + kSearchLimit : kSearchLimit;
  const int64_t main = FindArjMainHeader(Input, start, limit + 4);
  if (main < 0) RaiseArchiveError(ArchiveFile, msg::InvalidArchive);
  ArjHeader h;
  int64_t dataPos = 0;
  if (!ReadHeader(main, h, dataPos, ArchiveFile)) RaiseArchiveError(ArchiveFile, msg::InvalidArchive);
  w.next = dataPos;
  const bool once = !HasWildcards(FileSpec);
  while (!StopRequested()) {
    if (!ReadHeader(w.next, h, dataPos, OutputPath.empty() ? ArchiveFile : OutputPath)) return;
    HeaderPos = w.next;
    if (ExtractEntry(w, h, dataPos)) {
      ++ExtractedCount;
      if (once) return;  // one exact name is extracted once
    }
  }
}

int TUnARJ::EntryRefusal(const ArjHeader& h) const {
  if (h.minVersion > kMaxMinVersion) return msg::VersionError;
  if (h.Garbled()) return msg::PasswordProtected;
  if (h.method > kLastMethod || (h.method == 4 && h.archiverVersion == 1)) return msg::UnsupportedMethod;
  if (h.fileType != kArjTypeBinary && h.fileType != kArjTypeText) return msg::UnknownFileType;
  if (!FindMethod(ArjMethods(), h.method)) return msg::UnsupportedMethod;
  return 0;
}

void TUnARJ::NextVolume(Walk& w, ArjHeader& h, int64_t& dataPos) {
  const std::string wanted = NextVolumeName(ArchiveFile, VolumeId);
  if (wanted.empty()) RaiseArchiveError(ArchiveFile, msg::MaxVolumes, VolumeId);
  Warn(w, wanted, msg::NextVolume);
  // arj on Linux names the parts ".a01": the name is looked up without regard to case.
  const std::string found = FindFileCaseInsensitive(ExtractFilePath(wanted), ExtractFileName(wanted));
  if (found.empty()) RaiseArchiveError(wanted, msg::FileNotFound, VolumeId);
  Input.Close();
  if (!Input.Open(found)) RaiseArchiveError(found, msg::OpenError, VolumeId);
  w.volumeName = found;
  const int64_t main = FindArjMainHeader(Input, 0, std::min<int64_t>(Input.Size(), kSearchLimit) + 4);
  ArjHeader mainHeader;
  if (main < 0 || !ReadHeader(main, mainHeader, dataPos, found)) RaiseArchiveError(found, msg::BadFileHeader, VolumeId);
  const ArjHeader part = h;
  // The continuation must be there, as the first entry of the new volume, and go on where this
  // part ends: a volume of another set (same names, other data) does not.
  std::optional<uint64_t> partEnd;
  if (!part.ContinuesFromPreviousVolume())
    partEnd = part.unpackedSize;
  else if (part.filePosition)
    partEnd = *part.filePosition + uint64_t{part.unpackedSize};
  if (!ReadHeader(dataPos, h, dataPos, found) || !h.ContinuesFromPreviousVolume() || h.name != part.name ||
      h.timeStamp != part.timeStamp || (h.filePosition && partEnd && *h.filePosition != *partEnd))
    RaiseArchiveError(found, msg::BadFileHeader, VolumeId);
}

void TUnARJ::SkipParts(Walk& w, ArjHeader h, int64_t dataPos) {
  for (;;) {
    w.next = dataPos + static_cast<int64_t>(h.packedSize);
    if (!h.ContinuesInNextVolume() || StopRequested()) return;
    NextVolume(w, h, dataPos);
  }
}

bool TUnARJ::ExtractEntry(Walk& w, ArjHeader h, int64_t dataPos) {
  if (!BuildOutputName(StoredNameOutput(h.name, ArjNamePage(h.hostOs)))) {
    Warn(w, h.name, msg::InvalidFileName);
    SkipParts(w, h, dataPos);
    return false;
  }
  // A part whose beginning lies in an earlier volume cannot make a whole file on its own.
  if (h.ContinuesFromPreviousVolume()) {
    SkipParts(w, h, dataPos);
    return false;
  }
  if (h.fileType == kArjTypeFolder) {
    MakeFolderEntry();
    SkipParts(w, h, dataPos);
    return false;
  }
  if (!MatchFileSpec(OutputPath, FileSpec)) {
    Warn(w, OutputPath, msg::SkippedFile);
    SkipParts(w, h, dataPos);
    return false;
  }
  // Entries that cannot be extracted are passed over, so the rest of the archive still comes out.
  if (int refusal = EntryRefusal(h)) {
    Warn(w, OutputPath, refusal);
    SkipParts(w, h, dataPos);
    return false;
  }
  if (!AskOwner(false, ExtractedCount + 1)) {
    Warn(w, OutputPath, msg::SkippedFile);
    SkipParts(w, h, dataPos);
    return false;
  }
  EntrySink sink;
  if (!OpenEntrySink(sink)) {
    SkipParts(w, h, dataPos);
    return false;
  }
  sink.SetCheck(CrcKind::None);  // each part is checked on its own
  uint64_t total = h.unpackedSize;
  sink.OnWritten = EntryProgress(total);
  const ArjHeader first = h;
  bool passed = true;
  DecoderCache cache;
  for (;;) {
    const MethodEntry* method = FindMethod(ArjMethods(), h.method);
    if (!method || EntryRefusal(h)) {
      FailEntry(sink, method ? EntryRefusal(h) : msg::UnsupportedMethod);
      SkipParts(w, h, dataPos);
      return true;
    }
    PartOutput part(sink, h.unpackedSize);
    ArchiveRangeInput in(Input, dataPos, h.packedSize);
    try {
      method->decode(DecodeRequest{h.unpackedSize, 0, 0, {}}, in, part, cache);
    } catch (const E_RAISE& e) {
      FailEntry(sink, e.Code);
      SkipParts(w, h, dataPos);
      return true;
    }
    passed = passed && part.Matches(h.crc32);
    w.next = dataPos + static_cast<int64_t>(h.packedSize);
    if (!h.ContinuesInNextVolume()) break;
    NextVolume(w, h, dataPos);
    total += h.unpackedSize;
  }
  std::optional<int64_t> mtime;
  if (GetSetDateTo() != TSetDate::CurDate)
    mtime = first.UnixTime() ? int64_t{first.timeStamp} : DosDateTimeToUnix(first.timeStamp);
  std::optional<mode_t> mode;
  if (first.hostOs == kArjHostUnix) mode = static_cast<mode_t>(first.accessMode & 0777);
  FinishEntry(sink, passed, mtime, mode);
  return true;
}

}  // namespace engine
