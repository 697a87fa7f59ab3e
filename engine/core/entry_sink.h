#pragma once
// The one checked output of every extractor: where a decoder's bytes go.
//
// Writing a new extractor (inside your ExtractEntries, after `Run run(*this);`, or inside the
// walk that RunReported runs when no failure may leave the call):
//
//   if (!BuildOutputName(storedName)) { ReportArchiveWarning(storedName, "0", msg::InvalidFileName); continue; }
//   if (entryIsFolder) { MakeFolderEntry(); continue; }      // folders are created, never listed
//   if (!MatchFileSpec(OutputPath, FileSpec)) continue;
//   if (!AskOwner(/*fileExistsFirst=*/true, recNum)) continue; // your format's event order
//   if (!method) { RefuseEntry(msg::UnsupportedMethod); continue; }  // before any output exists
//   EntrySink sink;
//   if (!OpenEntrySink(sink)) continue;                       // 25134 reported; run goes on
//   sink.SetCheck(CrcKind::Crc16);                            // or Crc32, Crc32Register, None
//   sink.SetLimit(unpackedSize);                              // more bytes: E_RAISE(25109)
//   sink.OnWritten = EntryProgress(unpackedSize);             // OnProgress at the run's step
//   try {
//     MyDecode(input, sink);                                  // decoders only call sink.Write
//   } catch (const E_RAISE& e) {
//     FailEntry(sink, e.Code);                                // warning, file dropped, OnEnd(false)
//     continue;
//   }
//   FinishEntry(sink, sink.Crc() == storedCrc && sink.BytesWritten() == unpackedSize,
//               mtime, mode);  // 25117 on a bad check; else date, mode, rename; OnEnd
//   // FinishEntryLater(...) instead, when the walk needs no outcome: small files are then named
//   // on helper threads and reported later, in entry order (see commit_queue.h).
//
// The sink is one of three kinds: a file (bytes go to a pending file in the output folder that
// gets the real name at Commit only, so an existing file survives every failure; see
// pending_file.h), a discarding sink (test mode: same checks, nothing kept) or memory (Bytes()).
// Nothing of a file sink is left behind when it is dropped or destroyed uncommitted. Writes
// stop with E_RAISE: 25125 when the disk is full, 25114 on other write errors, 25300 when the
// run is cancelled (see RequestCancel), the limit's id when the entry grows past its size.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/entry_io.h"
#include "engine/core/pending_file.h"
#include "engine/messages.h"

namespace engine {

class FolderHandle;
class OutputFolder;

// Which running check the sink keeps. Crc32: register starts at all ones, Crc() gives it
// inverted (ZIP, ARJ, GZIP). Crc32Register: same register, not inverted (BH). Crc16: the
// ARC/LHA/ZOO CRC-16 starting at 0. None: the caller checks the bytes itself.
enum class CrcKind { None, Crc32, Crc32Register, Crc16 };

// The size of a file sink's write buffer: large enough that big entries go out in few system
// calls; decoders' larger writes go straight to the file.
inline constexpr size_t kSinkBufferSize = 256 * 1024;

class EntrySink final : public EntryOutput {
 public:
  EntrySink() = default;
  ~EntrySink() override { Drop(); }
  EntrySink(const EntrySink&) = delete;
  EntrySink& operator=(const EntrySink&) = delete;

  // A pending file in `folder` that Commit names `name`. False, errno set, when it cannot be created. Small writes gather in `buffer`
  // (the caller's, reused for every entry of a run) or, when none is given, in one the sink
  // allocates once.
  bool OpenFile(const OutputFolder& folder, const std::string& name, std::span<uint8_t> buffer = {});
  void OpenDiscard();
  void OpenMemory();

  void SetCheck(CrcKind kind);
  // Writing more than `limit` bytes keeps the bytes up to it and raises E_RAISE(errorId).
  void SetLimit(uint64_t limit, int errorId = msg::BadBlock) {
    limit_ = limit;
    limitError_ = errorId;
  }
  // Checked before every write: when it points at a set flag, the write raises 25300.
  void SetCancelFlag(const bool* cancel) { cancel_ = cancel; }
  // Called after every write with the bytes written so far.
  std::function<void(uint64_t)> OnWritten;
  // Called after every write, whatever the progress events do (the owner's clock).
  std::function<void()> OnTick;
  // Called once per file, on the writing thread, before its first byte goes to the disk (an
  // entry that stays whole in the buffer never calls it): the owner finishes the files it
  // queued earlier first, so that each file meets the disk in the archive's order.
  std::function<void()> BeforeDisk;

  void Write(const uint8_t* src, size_t n) override;
  uint32_t Crc() const;
  uint64_t BytesWritten() const { return written_; }
  const std::vector<uint8_t>& Bytes() const { return memory_; }
  bool IsFile() const { return kind_ == Kind::File; }

  // Keeps the entry: a file gets its time (seconds since 1970, UTC) and mode when given and
  // its name. Returns 0, or the message id of what failed (the file is then
  // dropped): 25125 disk full, 25114 write or rename failure.
  int Commit(std::optional<int64_t> mtime = std::nullopt, std::optional<mode_t> mode = std::nullopt);
  // Forgets the entry; nothing of a file stays.
  void Drop();
  // True when this is a file whose bytes, no more than `limit`, are all still in its buffer.
  bool HeldWhole(size_t limit) const;
  // Moves such a file, with a copy of its bytes, into `to` (a sink of no other use), which can
  // then Commit it on another thread; this sink is left closed.
  void HandOverTo(EntrySink& to);

 private:
  enum class Kind { Closed, File, Discard, Memory };
  bool Flush();
  void Reset(Kind kind);
  Kind kind_ = Kind::Closed;
  PendingFile file_;
  std::string name_;
  std::span<uint8_t> buf_;
  std::unique_ptr<uint8_t[]> ownBuf_;
  size_t used_ = 0;
  std::vector<uint8_t> memory_;
  uint64_t written_ = 0;
  uint64_t limit_ = UINT64_MAX;
  int limitError_ = msg::BadBlock;
  int writeError_ = 0;
  bool onDisk_ = false;  // BeforeDisk was called for this file
  const bool* cancel_ = nullptr;
  CrcKind crcKind_ = CrcKind::None;
  uint32_t crc_ = 0;
};

// Asks that every running extraction stop as if its Cancel were set. Safe to call from a
// signal handler; stays set until ClearCancelRequest.
void RequestCancel() noexcept;
void ClearCancelRequest() noexcept;
bool CancelRequested() noexcept;

}  // namespace engine
