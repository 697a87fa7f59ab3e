#include "engine/formats/gzip/ungzip.h"

#include "engine/codec/inflate.h"
#include "engine/core/path_parts.h"
#include "engine/core/archive_range_input.h"
#include "engine/core/entry_sink.h"
#include "engine/core/safe_path.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/crc.h"
#include "engine/formats/gzip/gzip_header.h"

namespace engine {

namespace {

// Passes the bytes on and keeps the CRC-32 and size of one member.
class MemberCheck : public EntryOutput {
 public:
  explicit MemberCheck(EntryOutput& next) : next_(next) {}
  void Write(const uint8_t* src, size_t n) override {
    next_.Write(src, n);
    Crc32Buffer(src, static_cast<ptrdiff_t>(n), crc_);
    size_ += n;
  }
  void Reset() {
    crc_ = 0xFFFFFFFFu;
    size_ = 0;
  }
  bool Matches(const uint8_t* trailer) const {
    return ~crc_ == Get32(trailer) && static_cast<uint32_t>(size_) == Get32(trailer + 4);
  }

 private:
  EntryOutput& next_;
  uint32_t crc_ = 0xFFFFFFFFu;
  uint64_t size_ = 0;
};

}  // namespace

void TUnGZIP::ExtractEntries() {
  ExtractedCount = 0;
  OutputPath.clear();
  RunReported(false, ArchiveFile, [&](Run& run) {
    GzipMemberHeader h;
    if (!ReadGzipMemberHeader(Input, 0, h)) RaiseArchiveError(ArchiveFile, msg::HeaderIdError);
    run.Activate();
    if (Cancel || Input.Size() <= kGzipHeaderSize) RaiseArchiveError(ArchiveFile, msg::NothingToDo);
    // The stored name's file part, else the archive's own name less its last extension; both
    // keep their bytes (gzip stores the name a Unix file had).
    std::string name = h.IsGzip() && (h.flags & kGzipFlagName) ? StoredNamePart(h.name) : std::string();
    const bool named = !name.empty();
    if (!named) {
      name = StoredNamePart(ArchiveFile);
      const size_t dot = name.rfind('.');
      if (dot != std::string::npos && dot > 0) name.resize(dot);
    }
    if (!BuildOutputName(StoredNameOutput(name, NameCodePage::Latin1)))
      RaiseArchiveError(ArchiveFile, msg::InvalidFileName);
    // Without a stored name the lister names the entry by the archive's own path: the owner
    // asks about that entry, though the output takes the name alone.
    if (!named) ConfineStoredNameInto(StoredPath, ExtractFilePath(ArchiveFile) + name);
    ExtractedCount = 1;
    if (!AskOwner(true, 1)) return;
    // Everything that cannot be decoded is refused before an output exists.
    if (!h.IsGzip() || (h.method != 8 && h.method != 0)) return RefuseEntry(msg::UnsupportedMethod);
    if (h.flags & kGzipFlagEncrypted) return RefuseEntry(msg::PasswordProtected);
    ExtractMembers(0);
  });
}

bool TUnGZIP::AnotherMember(int64_t pos) {
  // What follows the last member and does not begin like one (zero padding, other bytes) is
  // passed over, as gzip does.
  uint8_t magic[2];
  const size_t got = Input.ReadAt(pos, magic, sizeof magic);
  return got >= 1 && magic[0] == 0x1F && (got == 1 || magic[1] == 0x8B || magic[1] == 0x9E);
}

bool TUnGZIP::ExtractMembers(int64_t headerPos) {
  EntrySink sink;
  if (!OpenEntrySink(sink)) return false;
  MemberCheck check(sink);
  const int64_t size = Input.Size();
  Inflater inflater;
  bool ok = true;
  uint32_t mtime = 0;
  GzipMemberHeader h;
  try {
    // Each member's trailer lies right after its deflated data; another member may follow.
    for (bool first = true; first || AnotherMember(headerPos); first = false) {
      // A member whose header is cut short is a cut archive, not its end.
      if (!ReadGzipMemberHeader(Input, headerPos, h)) throw E_RAISE(msg::ReadError);
      if (!h.IsGzip()) break;
      if (h.method != 8 || (h.flags & kGzipFlagEncrypted)) throw E_RAISE(msg::UnsupportedMethod);
      if (!mtime) mtime = h.mtime;
      check.Reset();
      ArchiveRangeInput in(Input, h.dataPos, static_cast<uint64_t>(size - h.dataPos));
      in.OnRead = EntryProgress(static_cast<uint64_t>(size - h.dataPos));
      inflater.Inflate(in, check);
      const int64_t trailerPos = h.dataPos + static_cast<int64_t>(inflater.InputUsed());
      uint8_t trailer[kGzipTrailerSize];
      if (!Input.ReadExact(trailerPos, trailer, sizeof trailer)) throw E_RAISE(msg::ReadError);
      ok = ok && check.Matches(trailer);
      headerPos = trailerPos + kGzipTrailerSize;
    }
  } catch (const E_RAISE& err) {
    FailEntry(sink, err.Code);
    return false;
  }
  std::optional<int64_t> when;
  if (GetSetDateTo() == TSetDate::OrigDate && mtime) when = mtime;
  return FinishEntry(sink, ok, when);
}

}  // namespace engine
