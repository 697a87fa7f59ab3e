#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/components.h"
#include "engine/core/date_time.h"
#include "engine/core/stored_name.h"

namespace engine {

class FormatWalker;

using TOnReadBegin = std::function<void(TAwkMain* Sender)>;
using TOnTotals = std::function<void(TAwkMain* Sender, int NumFiles)>;

// Lists an archive of any detected type: walks its headers from the first to the last and,
// for each entry whose name matches FileSpec, fills the entry fields and fires OnRead.
// It never decompresses anything. The per-format knowledge lives in the walkers
// (engine/lister/walker.h); this class holds the walk they share.
class TArcLister : public TZipCommon {
 public:
  TArcLister();
  ~TArcLister() override;

  // Sums of the reported entries of the current walk.
  int64_t TotalPackedSize = 0;
  int64_t TotalUnpackedSize = 0;
  // The current entry; after a walk with OnTotals set, the totals.
  int64_t PackedSize = 0;
  int64_t UnpackedSize = 0;
  // Current entry's comment; valid only during the entry's events (handlers copy what they keep).
  std::optional<std::string> FileComment;
  // The archive's comment; valid during the walk.
  std::optional<std::string> ArchiveComment;
  uint32_t CRC = 0;  // CRC-16 formats in the low half; 0 where a format keeps none
  uint8_t Ratio = 0;
  std::string FileName;  // stored name with its folder, every "/" turned into "\", as shown (UTF-8)
  // The same name as extraction writes it (StoredNameOutput): the bytes of a Unix-made name
  // that is not UTF-8, else FileName. What finds the entry again, and its file on disk.
  std::string OutputName;
  std::string MethodName;
  uint16_t MethodCode = 0;
  TDateTime FileDate = 0;
  uint8_t DeflateOption = 0;  // ZIP: general-purpose flag bits 1 and 2 as 2, 4 or 6
  uint16_t VersionMadeBy = 0;
  uint16_t VersionNeeded = 0;
  uint16_t InternalAttr = 0;
  uint32_t ExternalAttr = 0;

  TOnRead OnRead;
  TOnReadBegin OnReadBegin;
  TNotifyEvent OnReadEnd;
  TOnTotals OnTotals;

  // Empty FileSpec means every entry (as after loading from a form).
  void Loaded();

  // The walk. Every error of the walk reaches the owner through OnError; no exception leaves.
  void ListArchive();

  // ---- Routines the walkers use ----

  // Resets entry fields and totals, then lets the walker find its first header.
  void ReadFirstHeader();
  // FileName := name with "/" turned into "\" (names are taken as UTF-8 when valid, else in
  // the code page of the system that made them), and OutputName the same as extraction writes it.
  void SetEntryName(const std::string& name, NameCodePage page = NameCodePage::Cp437);
  // Reads n bytes at HeaderPos (256 when n <= 0), up to the first zero byte; HeaderPos advances
  // by the text's length, plus one for the terminator when n <= 0.
  std::string ReadName(int64_t n);
  // Reads n bytes (2500 when n = 0; never past the file's last byte) from the current file
  // position; when all came, HeaderPos advances by the text's length, plus one when n = 0.
  void ReadComment(std::optional<std::string>& buffer, int64_t n);
  static TDateTime DosToDateTime(uint32_t dosDateTime);
  void CalcRatio(int64_t packed, int64_t unpacked);
  void AddTotals(int64_t packed, int64_t unpacked);
  std::string GetMethodName(uint16_t code) const;
  void FireReadEvents(TAwkMain* Sender, int count);

  // True when the current FileName matches FileSpec.
  bool NameMatches() const;
  // The common end of reporting one entry: EntryCount + 1, totals, ratio (unless the format
  // keeps none) and the events. Call after the entry fields are filled.
  void ReportEntry(int64_t packed, int64_t unpacked, bool withRatio = true);

  // Ends the walk: HeaderPos := ArchiveEnd.
  void EndWalk();
  // Next header at from + skip; past the end of the file is a truncated archive (25135).
  void SetNextHeader(int64_t from, uint64_t skip);
  // Reads exactly n bytes at pos of the walked file; a short read is 25135.
  void ReadExactAt(int64_t pos, void* dst, size_t n);
  // Same, but reports a short read as false.
  bool TryReadAt(int64_t pos, void* dst, size_t n);
  // The archive input of the walk (for walkers that read beyond the fixed part).
  ArchiveInput& Archive() { return Input; }
  // Name of the file being walked (a later volume or cabinet of a set, else ArchiveFile).
  const std::string& WalkedFile() const { return walkedFile_; }
  // Raises an error of the walk with the walked file's name.
  [[noreturn]] void Fail(int ECode, const std::string& VolumeID);
  // The same with the walked part's volume ("0" until OpenNextPart moves on).
  [[noreturn]] void Fail(int ECode) { Fail(ECode, walkedVolume_); }

  // Opens the next part of a multi-part archive, looked up as a plain name in ArchiveFile's
  // folder (exact, then case-insensitive). A missing part gives the warning 25903 (so the owner
  // may provide it) and a second look; then 25132. A part that does not open gives 25135; a
  // part already walked 25138. ArchiveSize and ArchiveEnd become the part's size.
  void OpenNextPart(const std::string& plainName, const std::string& volumeId);

 protected:
  ComponentClass AdmissionClass() const override { return ComponentClass::Other; }

 private:
  void Walk();
  void ResetWalkState();

  std::unique_ptr<FormatWalker> walker_;
  std::vector<uint8_t> header_;  // the fixed part of the current header
  std::string walkedFile_;
  std::string walkedVolume_ = "0";
  std::set<std::string> partsWalked_;
  int partSwitches_ = 0;
  bool ended_ = false;
};

}  // namespace engine
