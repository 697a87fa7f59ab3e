#include "platform/ziplib/zip_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "engine/core/byte_source.h"
#include "engine/core/dos_time.h"
#include "engine/core/entry_sink.h"
#include "engine/core/path_parts.h"
#include "engine/core/pending_file.h"
#include "engine/core/stored_name.h"
#include "engine/formats/zip/zip_records.h"
#include "platform/ziplib/zip_archive.h"
#include "platform/ziplib/zip_library.h"
#include "platform/ziplib/zip_run.h"

namespace ziplib {

namespace {

constexpr size_t kCopyChunk = 8u << 20;     // bytes between two looks at the abort flag
constexpr size_t kBufferSize = 64u << 10;   // small pieces gathered before they are written
constexpr size_t kDirectPut = 4u << 10;     // larger ones are written as they come

// The new archive's file, written at known offsets: small records through a buffer, ranges of
// other files copied in the kernel where the file systems allow it.
class Output {
 public:
  Output(TZipLibrary& lib, uint64_t total) : lib_(lib), total_(total) {}
  // A new file beside `archive` with its mode from the start, and no name until Commit: a run
  // that ends in any way leaves nothing of it.
  bool Create(const std::string& archive, mode_t mode) {
    if (!file_.CreateIn(engine::FolderOf(archive), mode, true)) return Fail(ZIP_ER_TMPOPEN);
    fd_ = file_.Fd();
    return true;
  }

  bool Put(const uint8_t* p, size_t n) {
    if (n >= kDirectPut) return Flush() && WriteAll(p, n);
    if (buffer_.size() + n > kBufferSize && !Flush()) return false;
    buffer_.insert(buffer_.end(), p, p + n);
    return true;
  }

  bool Copy(int from, int64_t at, uint64_t n) {
    if (!Flush()) return false;
    while (n > 0) {
      if (Cancelled()) return false;
      const size_t chunk = static_cast<size_t>(std::min<uint64_t>(n, kCopyChunk));
      size_t done = 0;
      while (done < chunk) {
        if (inKernel_) {
          loff_t in = at + static_cast<loff_t>(done), out = static_cast<loff_t>(pos_);
          const ssize_t got = ::copy_file_range(from, &in, fd_, &out, chunk - done, 0);
          if (got < 0 && done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            inKernel_ = false;  // read and write instead, from here on
            continue;
          }
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) return Fail(ZIP_ER_WRITE);
          if (got == 0) return Fail(ZIP_ER_EOF);  // the file is shorter than its directory says
          done += static_cast<size_t>(got);
          pos_ += static_cast<uint64_t>(got);
        } else {
          if (copyBuffer_.empty()) copyBuffer_.resize(1u << 20);
          const size_t want = std::min(chunk - done, copyBuffer_.size());
          const ssize_t got = ::pread(from, copyBuffer_.data(), want, at + static_cast<off_t>(done));
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) return Fail(ZIP_ER_READ);
          if (got == 0) return Fail(ZIP_ER_EOF);
          if (!WriteAll(copyBuffer_.data(), static_cast<size_t>(got))) return false;
          done += static_cast<size_t>(got);
        }
      }
      at += static_cast<int64_t>(chunk);
      n -= chunk;
      Progress();
    }
    return true;
  }

  // Flushes and closes; then the new file takes the archive's name, only while the name shows
  // `stamp` (a job's archive that someone else replaced since the job read it stays theirs).
  bool Commit(const std::string& archive, engine::FileStamp& stamp) {
    if (!Flush()) return false;
    if (Cancelled()) return false;
    fd_ = -1;
    if (const int err = file_.PublishOver(engine::NameOf(archive), stamp)) {
      errno = err;
      return Fail(ZIP_ER_RENAME);
    }
    return true;
  }

  uint64_t Position() const { return pos_ + buffer_.size(); }
  int Result() const { return result_; }

  bool Fail(int zipError) {
    if (result_ == zrOk) result_ = ResultOfZipError(zipError, errno);
    return false;
  }

 private:
  bool Flush() {
    if (buffer_.empty()) return true;
    const bool ok = WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
  }

  bool WriteAll(const uint8_t* p, size_t n) {
    while (n > 0) {
      ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(pos_));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return Fail(ZIP_ER_WRITE);
      p += w;
      n -= static_cast<size_t>(w);
      pos_ += static_cast<uint64_t>(w);
    }
    return true;
  }

  bool Cancelled() {
    if (!lib_.AbortRequested && !engine::CancelRequested()) return false;
    result_ = zrAborted;
    return true;
  }

  void Progress() {
    if (!lib_.OnStatus || total_ == 0) return;
    const int percent = static_cast<int>(std::min<uint64_t>(100, pos_ * 100 / total_));
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    TZipLibFileStats s;
    s.FileName = lib_.ZipFileName;
    s.PercentDone = percent;
    lib_.OnStatus(s);
  }

  TZipLibrary& lib_;
  uint64_t total_;
  engine::PendingFile file_;
  int fd_ = -1;
  uint64_t pos_ = 0;  // the file's length so far (the buffer's bytes come after it)
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> copyBuffer_;
  bool inKernel_ = true;
  int lastPercent_ = -1;
  int result_ = zrOk;
};

}  // namespace

bool ZipRewrite::Load(const std::string& path) {
  path_ = path;
  byName_.clear();
  dir_ = RewriteDirectory{};
  return in_.Open(path) && LoadOpen();
}

bool ZipRewrite::LoadOpen() { return dir_.Read(in_); }

engine::FileStamp ZipRewrite::Opened() const {
  struct stat st;
  return ::fstat(in_.Descriptor(), &st) == 0 ? engine::StampOfStat(st) : engine::FileStamp{};
}

int ZipRewrite::Find(const std::string& name) const {
  const std::vector<Entry>& entries = dir_.entries;
  if (byName_.empty() && !entries.empty()) {
    byName_.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) byName_.emplace(entries[i].name, static_cast<int>(i));
  }
  auto it = byName_.find(name);
  return it == byName_.end() ? -1 : it->second;
}

TZipLibFileStats ZipRewrite::Stats(int index) const {
  const Entry& e = dir_.entries[static_cast<size_t>(index)];
  const uint8_t* record = dir_.records.data() + e.record;
  uint8_t fixed[engine::kZipCentralHeaderSize];
  std::copy(record, record + sizeof fixed, fixed);
  const engine::ZipCentralHeader h = engine::ParseZipCentralHeader(fixed);
  TZipLibFileStats s;
  s.FileName = e.name;
  s.Size = engine::ZipCentralSizes(h, record + sizeof fixed + h.nameLength, h.extraLength).unpacked;
  s.CompressedSize = e.packed;
  s.DateTime = static_cast<std::time_t>(engine::DosDateTimeToUnix(e.dosDateTime));
  s.Encrypted = (h.flags & engine::kZipFlagEncrypted) != 0;
  s.IsFolder = !s.FileName.empty() && s.FileName.back() == '/';
  if (s.Size > 0 && s.CompressedSize < s.Size)
    s.Ratio = static_cast<int>(100 - (s.CompressedSize * 100 + s.Size / 2) / s.Size);
  if (h.commentLength > 0)
    s.Comment = CutText(engine::StoredNameText(std::string_view(
                            reinterpret_cast<const char*>(record) + sizeof fixed + h.nameLength + h.extraLength,
                            h.commentLength)),
                        TZipLibrary::kMaxComment);
  return s;
}

int ZipRewrite::Write(TZipLibrary& lib, int staged) {
  // libzip's own rule: an archive its user may not write is not replaced.
  if (::access(path_.c_str(), W_OK) != 0) return zrFileIO;
  ZipRewrite stage;
  if (staged >= 0 && !(stage.in_.OpenDescriptor(staged) && stage.LoadOpen())) return zrInternal;
  const std::vector<Entry>& entries = dir_.entries;
  const std::vector<Entry>& stagedEntries = stage.dir_.entries;
  std::vector<bool> placed(stagedEntries.size(), false);
  uint64_t count = 0, keptBytes = 0;
  for (const Entry& e : entries) {
    if (e.drop) continue;
    if (e.replacement >= 0) {
      if (static_cast<size_t>(e.replacement) >= placed.size() || placed[e.replacement]) return zrInternal;
      placed[e.replacement] = true;
    } else {
      keptBytes += static_cast<uint64_t>(e.end - e.local);
    }
    ++count;
  }
  count += static_cast<uint64_t>(std::count(placed.begin(), placed.end(), false));
  const uint64_t stagedBytes = static_cast<uint64_t>(stage.dir_.start - stage.dir_.firstLocal);
  const uint64_t total = static_cast<uint64_t>(dir_.firstLocal) + keptBytes + stagedBytes + dir_.records.size() +
                         stage.dir_.records.size() + engine::kZipEndRecordSize + dir_.endComment.size();

  struct stat st;
  if (::fstat(in_.Descriptor(), &st) != 0) return zrFileIO;
  engine::FileStamp stamp = lib.ArchiveStamp.value_or(engine::StampOfStat(st));
  // The file read is not the one the job read: someone else's, left as it is.
  if (stamp != engine::StampOfStat(st)) return zrFileIO;
  Output out(lib, total);
  if (!out.Create(path_, st.st_mode)) return out.Result();
  const int from = in_.Descriptor();
  // What lies before the first entry (a program in front of the archive) stays.
  if (dir_.firstLocal > 0 && !out.Copy(from, 0, static_cast<uint64_t>(dir_.firstLocal))) return out.Result();

  // Kept entries in file order, neighbours in one copy.
  std::vector<int> order;
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].drop && entries[i].replacement < 0) order.push_back(static_cast<int>(i));
  std::sort(order.begin(), order.end(), [&](int a, int b) { return entries[a].local < entries[b].local; });
  std::vector<uint64_t> newLocal(entries.size(), 0);
  int64_t runStart = 0, runEnd = -1;
  for (int i : order) {
    const Entry& e = entries[static_cast<size_t>(i)];
    if (e.local != runEnd) {
      if (runEnd > runStart && !out.Copy(from, runStart, static_cast<uint64_t>(runEnd - runStart)))
        return out.Result();
      runStart = e.local;
    }
    newLocal[static_cast<size_t>(i)] = out.Position() + static_cast<uint64_t>(e.local - runStart);
    runEnd = e.end;
  }
  if (runEnd > runStart && !out.Copy(from, runStart, static_cast<uint64_t>(runEnd - runStart))) return out.Result();

  // The staged entries, all in one piece.
  const uint64_t stagedAt = out.Position();
  if (stagedBytes > 0 && !out.Copy(stage.in_.Descriptor(), stage.dir_.firstLocal, stagedBytes)) return out.Result();

  // The directory: the records in their old order, each pointing at its entry's new place. The
  // new offsets go into the records where they lie (this object is spent afterwards), so that
  // each run of neighbouring records is written as it is, in one piece; a record that grows a
  // ZIP64 offset is written on its own.
  const uint64_t directoryAt = out.Position();
  const ZipRewrite* runSource = nullptr;
  const uint8_t* run = nullptr;
  size_t runLength = 0;
  std::vector<uint8_t> grown;
  auto record = [&](ZipRewrite& source, const Entry& e, uint64_t local) {
    uint8_t* r = source.dir_.records.data() + e.record;
    if (!SetRecordOffset(r, e.recordLength, local, grown)) return out.Fail(ZIP_ER_INTERNAL);
    if (!grown.empty()) {
      const bool ok = (!run || out.Put(run, runLength)) && out.Put(grown.data(), grown.size());
      runSource = nullptr;
      run = nullptr;
      return ok;
    }
    if (runSource == &source && run + runLength == r) {
      runLength += e.recordLength;
      return true;
    }
    const bool ok = !run || out.Put(run, runLength);
    runSource = &source;
    run = r;
    runLength = e.recordLength;
    return ok;
  };
  auto stagedLocal = [&](const Entry& e) { return stagedAt + static_cast<uint64_t>(e.local - stage.dir_.firstLocal); };
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.drop) continue;
    const bool ok = e.replacement >= 0 ? record(stage, stagedEntries[static_cast<size_t>(e.replacement)],
                                                stagedLocal(stagedEntries[static_cast<size_t>(e.replacement)]))
                                       : record(*this, e, newLocal[i]);
    if (!ok) return out.Result();
  }
  for (size_t k = 0; k < stagedEntries.size(); ++k)
    if (!placed[k] && !record(stage, stagedEntries[k], stagedLocal(stagedEntries[k]))) return out.Result();
  if (run && !out.Put(run, runLength)) return out.Result();
  const uint64_t directorySize = out.Position() - directoryAt;

  std::vector<uint8_t> endRecords;
  AppendEndRecords(endRecords, count, directorySize, directoryAt, dir_.endComment);
  if (!out.Put(endRecords.data(), endRecords.size()) || !out.Commit(path_, stamp)) return out.Result();
  if (lib.ArchiveStamp) lib.ArchiveStamp = stamp;
  return zrOk;
}

}  // namespace ziplib
