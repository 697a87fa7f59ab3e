/*
 * Lists an archive's entries through a format walker. ListArchive checks the setup, opens the
 * input, then calls ReadFirstHeader and Walk. Walk reads HeaderSize bytes at HeaderPos and hands
 * them to the walker. The walker reports entries through ReportEntry and moves on with
 * SetNextHeader, EndWalk or OpenNextPart. HeaderPos, HeaderSize, ArchiveEnd and the 1-based
 * ArchiveStart are the state they share. OpenNextPart refuses parts already walked, so a part
 * chain cannot loop.
 */
#include "engine/lister/arc_lister.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/core/entry_sink.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/lister/walker.h"

namespace engine {

namespace {
// The same file reached under two names is one part.
std::string PartKey(const std::string& path) {
  // If canonicalizing fails, the raw path serves as the key.
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

// Read lengths for zero-terminated names and comments, whose length is not stored.
constexpr int64_t kDefaultNameLength = 256;
constexpr int64_t kDefaultCommentLength = 2500;
// Parts of one multi-part archive: as many as ARJ volume names go.
constexpr int kMaxParts = 999;
}  // namespace

TArcLister::TArcLister() { FileSpec = "*.*"; }

TArcLister::~TArcLister() = default;

void TArcLister::Loaded() {
  // An empty FileSpec would match nothing, so the default is restored.
  if (FileSpec.empty()) FileSpec = "*.*";
}

void TArcLister::ListArchive() {
  const std::string fn = GetArchiveFile();
  if (fn.empty()) return;
  try {
    if (!OnRead) RaiseArchiveError(fn, msg::NoOnRead);
    if (ArcType == TArcType::NA || ArcType == TArcType::Unknown) RaiseArchiveError(fn, msg::UnknownFileType);
    if (ArcType == TArcType::FileError) RaiseArchiveError(fn, msg::HeaderIdError);
    walker_ = MakeWalker(ArcType);
    // A type no walker takes has no headers we could follow.
    if (!walker_) RaiseArchiveError(fn, msg::UnknownFileType);
  } catch (const E_RAISE&) {
    // Setup errors return before the input is opened or any activation event fires.
    return;
  }

  EngineRunGuard guard;
  try {
    walkedFile_ = fn;
    walkedVolume_ = "0";
    // Part tracking starts over on each listing.
    partsWalked_.clear();
    partSwitches_ = 0;
    if (!Input.Open(fn)) RaiseArchiveError(fn, msg::ReadError);
    // The first file is recorded too, so a part chain that leads back to it is refused.
    partsWalked_.insert(PartKey(fn));
    if (OnActivate) OnActivate(this);
    EntryCount = 0;
    ArchiveComment.reset();
    ReadFirstHeader();
    Walk();
    if (OnTotals) {
      // Overwrites PackedSize, UnpackedSize and Ratio with the archive totals before OnTotals
      // reads them.
      CalcRatio(TotalPackedSize, TotalUnpackedSize);
      OnTotals(this, EntryCount);
    }
  } catch (const std::exception&) {
    // The owner has learned of engine errors through OnError.
  }
  // Runs whether the walk ended normally or threw. OnDeactivate fires even when opening failed
  // before OnActivate.
  ArchiveComment.reset();
  FileComment.reset();
  ResetWalkState();
  if (OnDeactivate) OnDeactivate(this);
  Input.Close();
}

void TArcLister::ResetWalkState() {
  HeaderPos = 0;
  ArchiveStart = 0;
  ArchiveEnd = 0;
  HeaderSize = 0;
  header_.clear();
  walker_.reset();
  ended_ = false;
}

void TArcLister::ReadFirstHeader() {
  TotalPackedSize = TotalUnpackedSize = 0;
  PackedSize = UnpackedSize = 0;
  Ratio = 0;
  FileDate = 0;
  CRC = 0;
  MethodCode = 0;
  DeflateOption = 0;
  VersionMadeBy = VersionNeeded = 0;
  InternalAttr = 0;
  ExternalAttr = 0;
  FileName.clear();
  OutputName.clear();
  MethodName.clear();
  FileComment.reset();
  ended_ = false;
  // The file may have changed since detection: its size now is what bounds the walk.
  ArchiveSize = Input.Size();
  ArchiveEnd = ArchiveSize;
  // ArchiveStart is 1-based and must lie within the file as it now is.
  if (ArchiveStart < 1 || ArchiveStart > ArchiveSize) Fail(msg::ReadError);
  walker_->ReadFirstHeader(*this);
}

void TArcLister::Walk() {
  HeaderPos = ArchiveStart - 1;
  // The listing itself takes no Cancel, but a process asked to stop (a signal) stops here.
  while (!ended_ && HeaderSize > 0 && HeaderPos + HeaderSize < ArchiveEnd) {
    if (CancelRequested()) return;
    const int64_t at = HeaderPos;
    const int switches = partSwitches_;
    ArchiveStart = at + 1;
    header_.assign(static_cast<size_t>(HeaderSize), 0);
    ReadExactAt(at, header_.data(), header_.size());
    // The input is left just past the header, where the walker's ReadName and ReadComment
    // continue.
    Input.Seek(at + HeaderSize);
    HeaderPos = at + HeaderSize;
    FileComment.reset();
    DeflateOption = 0;
    walker_->ParseEntryHeader(*this, header_.data());
    FileComment.reset();
    // Stored sizes must not send the walk back or keep it in place: it would never end.
    if (!ended_ && switches == partSwitches_ && walker_->StepsForwardOnly() && HeaderPos <= at)
      Fail(msg::BadFileHeader);
  }
  // CheckEnd runs only when the walker did not call EndWalk itself.
  if (!ended_) walker_->CheckEnd(*this);
}

void TArcLister::EndWalk() {
  HeaderPos = ArchiveEnd;
  ended_ = true;
}

void TArcLister::SetNextHeader(int64_t from, uint64_t skip) {
  // The bounds are tested by subtraction, so from+skip cannot overflow. Example: ArchiveEnd 1000,
  // from 900 and skip 150 fail, since only 100 bytes remain.
  if (from < 0 || from > ArchiveEnd || skip > static_cast<uint64_t>(ArchiveEnd - from)) Fail(msg::ReadError);
  HeaderPos = from + static_cast<int64_t>(skip);
}

bool TArcLister::TryReadAt(int64_t pos, void* dst, size_t n) {
  // Bounded by ArchiveSize, not ArchiveEnd, with the same overflow-free test.
  if (pos < 0 || pos > ArchiveSize || n > static_cast<uint64_t>(ArchiveSize - pos)) return false;
  if (!Input.Seek(pos)) return false;
  return Input.Read(dst, n) == n;
}

void TArcLister::ReadExactAt(int64_t pos, void* dst, size_t n) {
  if (!TryReadAt(pos, dst, n)) Fail(msg::ReadError);
}

// Errors name the part now being walked, not the first file.
void TArcLister::Fail(int ECode, const std::string& VolumeID) { RaiseArchiveError(walkedFile_, ECode, VolumeID); }

void TArcLister::SetEntryName(const std::string& name, NameCodePage page) {
  StoredNameTextInto(FileName, name, page);
  std::replace(FileName.begin(), FileName.end(), '/', '\\');
  // Only a Unix-made name that is not UTF-8 is written other than it is shown.
  if (page == NameCodePage::Latin1 && !ValidUtf8(name)) {
    OutputName.assign(name);
    std::replace(OutputName.begin(), OutputName.end(), '/', '\\');
  } else {
    OutputName = FileName;
  }
}

// n of 0 or less means zero-terminated: up to 256 bytes are read from HeaderPos, and the
// terminator is consumed too. Example: "abc" then a zero moves HeaderPos by 4. A read that comes
// up short cuts the name at the bytes got.
std::string TArcLister::ReadName(int64_t n) {
  const bool terminated = n <= 0;
  if (terminated) n = kDefaultNameLength;
  std::string buf(static_cast<size_t>(n), '\0');
  size_t got = 0;
  if (Input.Seek(HeaderPos)) got = Input.Read(buf.data(), buf.size());
  buf.resize(got);
  size_t len = std::min(buf.find('\0'), got);
  if (got == 0) return {};
  buf.resize(len);
  HeaderPos += static_cast<int64_t>(len) + (terminated ? 1 : 0);
  return buf;
}

void TArcLister::ReadComment(std::optional<std::string>& buffer, int64_t n) {
  // Only 0 means terminated; a negative length clamps to an empty comment.
  const bool terminated = n == 0;
  if (terminated) n = kDefaultCommentLength;
  // Never past the file's last byte.
  n = std::clamp<int64_t>(n, 0, std::max<int64_t>(0, ArchiveSize - Input.Tell()));
  std::string buf(static_cast<size_t>(n), '\0');
  // Reads from the input's current position, not from HeaderPos.
  size_t got = Input.Read(buf.data(), buf.size());
  buf.resize(std::min(buf.find('\0'), buf.size()));
  buffer = std::move(buf);
  // HeaderPos moves only when all n bytes arrived.
  if (got == static_cast<size_t>(n)) HeaderPos += static_cast<int64_t>(buffer->size()) + (terminated ? 1 : 0);
}

TDateTime TArcLister::DosToDateTime(uint32_t dosDateTime) { return engine::DosToDateTime(dosDateTime); }

void TArcLister::CalcRatio(int64_t packed, int64_t unpacked) {
  PackedSize = packed;
  UnpackedSize = unpacked;
  Ratio = SavedPercent(packed, unpacked);
}

void TArcLister::AddTotals(int64_t packed, int64_t unpacked) {
  TotalPackedSize += packed;
  TotalUnpackedSize += unpacked;
}

std::string TArcLister::GetMethodName(uint16_t code) const {
  using T = TArcType;
  const char* name = nullptr;
  auto pick = [&](std::initializer_list<const char*> names, int first = 0) {
    // Codes are counted from first; out of range leaves name null, giving "Unknown". Example for
    // ARC: code 1 is "Stored" and code 9 "Squashed".
    if (code >= first && code - first < static_cast<int>(names.size())) name = names.begin()[code - first];
  };
  switch (ArcType) {
    case T::ARJ:
    case T::ArjExe:
      pick({"Stored", "Most", "2nd Most", "2nd Fast", "Fastest"});
      break;
    case T::ARC:
    case T::ArcExe:
      pick({"Stored", "Stored", "Packed", "Squeezed", "crunched", "crunched", "crunched", "Crunched", "Squashed",
            "Pack10", "Pack11", "Pack12"},
           1);
      break;
    case T::BH:
    case T::BHExe:
      pick({"Stored", "Fused", "Ionized"});
      break;
    case T::CAB:
      if (code == 0) name = "Stored";
      if (code == 1) name = "MSZIP";
      if (code == 3487 || code == 5490) name = "LZX";
      break;
    case T::GZip:
      pick({"Stored", "Compress", "Packed", "Lzh"});
      if (code == 8) name = "Deflate";
      break;
    case T::HA:
      pick({"Cpy", "Asc", "HSC"});
      if (code == 14) name = "Dir";
      if (code == 15) name = "Special";
      break;
    case T::LHA:
    case T::LZH:
    case T::LzhExe:
      // Method codes here are characters, so '0' is the first name and '5' is "Frozen-5".
      pick({"Stored", "Frozen-1", "Frozen-2", "Frozen-3", "Frozen-4", "Frozen-5"}, '0');
      break;
    case T::PAK:
    case T::PakExe:
      pick({"Stored", "Stored", "RLE", "Squeezed", "FIXEDLEN", "FIXEDLEN", "FIXEDLEN", "VARIBLE", "VARIBLE",
            "Crushed", "Distill"},
           1);
      break;
    case T::RAR:
    case T::RarExe:
      pick({"Stored", "Fastest", "Fast", "Normal", "Good", "Best"}, '0');
      break;
    case T::TAR:
      pick({"Stored"});
      break;
    case T::ZIP:
    case T::ZipExe:
    case T::Zip250:
    case T::Zip250Exe:
      pick({"Stored", "Shrunk", "Reduce-1", "Reduce-2", "Reduce-3", "Reduce-4", "Imploded", "Tokened"});
      if (code == 8) {
        // DeflateOption is set by the walker and reset to 0 for each header in Walk, so an unset
        // option gives "DeflateN".
        const char* letter = DeflateOption == 6 ? "S" : DeflateOption == 4 ? "F" : DeflateOption == 2 ? "X" : "N";
        return std::string("Deflate") + letter;
      }
      break;
    case T::ZOO:
      pick({"Stored", "Fastest", "Greatest"});
      break;
    default:
      break;
  }
  return name ? name : "Unknown";
}

void TArcLister::FireReadEvents(TAwkMain* Sender, int count) {
  // Without OnRead no event fires; OnReadBegin and OnReadEnd only frame it.
  if (!OnRead) return;
  if (OnReadBegin) OnReadBegin(Sender);
  OnRead(Sender, count);
  if (OnReadEnd) OnReadEnd(Sender);
}

// Matches the shown FileName, not OutputName.
bool TArcLister::NameMatches() const { return MatchFileSpec(FileSpec, FileName); }

void TArcLister::ReportEntry(int64_t packed, int64_t unpacked, bool withRatio) {
  ++EntryCount;
  // Totals always grow, but the per-entry ratio fields change only with withRatio.
  AddTotals(packed, unpacked);
  if (withRatio) CalcRatio(packed, unpacked);
  FireReadEvents(this, EntryCount);
}

void TArcLister::OpenNextPart(const std::string& plainName, const std::string& volumeId) {
  // Parts are looked for beside ArchiveFile, the listed archive, not beside the current part.
  const std::string folder = ExtractFilePath(ArchiveFile);
  if (plainName.empty()) Fail(msg::OpenError, volumeId);
  // The input is closed first, and it stays closed when no next part can be opened.
  Input.Close();
  std::string path = FindFileCaseInsensitive(folder, plainName);
  const std::string shownName = folder + plainName;
  if (path.empty()) {
    // The owner may fetch the part now (e.g. from another disk).
    ReportArchiveWarning(shownName, volumeId, msg::NextVolume);
    path = FindFileCaseInsensitive(folder, plainName);
  }
  if (path.empty()) RaiseArchiveError(shownName, msg::FileNotFound, volumeId);
  std::string key = PartKey(path);
  // A part already walked is refused before partSwitches_ is counted. The 999th switch fails, so
  // at most 999 parts are walked, the first included.
  if (partsWalked_.count(key) || ++partSwitches_ >= kMaxParts) RaiseArchiveError(path, msg::InvalidArchive, volumeId);
  if (!Input.Open(path)) RaiseArchiveError(path, msg::ReadError, volumeId);
  partsWalked_.insert(key);
  walkedFile_ = path;
  walkedVolume_ = volumeId;
  // Size bounds now follow the new part.
  ArchiveSize = Input.Size();
  ArchiveEnd = ArchiveSize;
}

}  // namespace engine
