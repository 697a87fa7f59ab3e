#include "platform/ziplib/zip_library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "engine/core/dos_time.h"
#include "engine/core/entry_sink.h"
#include "engine/core/path_parts.h"
#include "engine/core/stored_name.h"
#include "engine/core/pending_file.h"
#include "engine/core/safe_path.h"
#include "platform/ziplib/zip_archive.h"
#include "platform/ziplib/zip_checked_source.h"
#include "platform/ziplib/zip_deflate_ahead.h"
#include "platform/ziplib/zip_rewrite.h"
#include "platform/ziplib/zip_run.h"
#include "platform/ziplib/zip_sources.h"

namespace ziplib {

namespace fs = std::filesystem;

std::string EntryName(zip_t* za, zip_uint64_t index) {
  // Named as the engine lists and extracts the entry: the system that made it says how a name
  // that is not UTF-8 is read (libzip's guess reads every such name as code page 437).
  const char* name = Zip().zip_get_name(za, index, ZIP_FL_ENC_RAW);
  if (!name) return "";
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (Zip().zip_file_get_external_attributes(za, index, 0, &system, &attributes) != 0) system = 0;
  return engine::StoredNameOutput(name, engine::ZipNamePage(static_cast<uint16_t>(system << 8), 0));
}

std::string CutText(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

TZipLibFileStats StatsOf(zip_t* za, zip_uint64_t index) {
  TZipLibFileStats s;
  zip_stat_t st;
  Zip().zip_stat_init(&st);
  if (Zip().zip_stat_index(za, index, 0, &st) == 0) {
    if (st.valid & ZIP_STAT_NAME) s.FileName = st.name;
    if (st.valid & ZIP_STAT_SIZE) s.Size = st.size;
    if (st.valid & ZIP_STAT_COMP_SIZE) s.CompressedSize = st.comp_size;
    if (st.valid & ZIP_STAT_MTIME) s.DateTime = st.mtime;
    if (st.valid & ZIP_STAT_ENCRYPTION_METHOD) s.Encrypted = st.encryption_method != ZIP_EM_NONE;
  }
  s.IsFolder = !s.FileName.empty() && s.FileName.back() == '/';
  if (s.Size > 0 && s.CompressedSize < s.Size)
    s.Ratio = static_cast<int>(100 - (s.CompressedSize * 100 + s.Size / 2) / s.Size);
  zip_uint32_t len = 0;
  const char* comment = Zip().zip_file_get_comment(za, index, &len, ZIP_FL_ENC_GUESS);
  if (comment) s.Comment = CutText(std::string(comment, len), TZipLibrary::kMaxComment);
  return s;
}

namespace {

struct CloseWatch {
  TZipLibrary* lib;
  int lastPercent = -1;
};

void OnCloseProgress(zip_t*, double done, void* data) {
  auto* w = static_cast<CloseWatch*>(data);
  int percent = static_cast<int>(done * 100 + 0.5);
  if (percent == w->lastPercent || !w->lib->OnStatus) return;
  w->lastPercent = percent;
  TZipLibFileStats s;
  s.FileName = w->lib->ZipFileName;
  s.PercentDone = percent;
  w->lib->OnStatus(s);
}

// The process asked to stop (a signal to a driver) aborts the write as the abort flag does.
int OnCloseCancel(zip_t*, void* data) {
  return static_cast<CloseWatch*>(data)->lib->AbortRequested || engine::CancelRequested() ? 1 : 0;
}

void FreeWatch(void* data) { delete static_cast<CloseWatch*>(data); }

// DOS times keep even seconds: a file counts as newer only past its entry's stored time.
bool FileIsNewer(std::time_t file, std::time_t entry) { return file - (file & 1) > entry; }

// Freshening with no names given: each entry against the file of the same name below the
// current folder.
void SourcesFromEntries(const std::vector<std::string>& names, const SpecSet& specs, std::vector<SourceFile>& out) {
  for (const std::string& name : names) {
    if (name.empty() || name.back() == '/' || !specs.Passes(name)) continue;
    std::string path = engine::ConfineStoredName(name);
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    SourceFile f;
    f.path = path;
    f.stored = name;
    f.mtime = st.st_mtime;
    f.size = static_cast<uint64_t>(st.st_size);
    f.mode = st.st_mode;
    out.push_back(std::move(f));
  }
}

bool Readable(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

void WatchClose(TZipLibrary& lib, zip_t* za) {
  auto* w = new CloseWatch{&lib};
  Zip().zip_register_progress_callback_with_state(za, 0.01, OnCloseProgress, nullptr, w);
  Zip().zip_register_cancel_callback_with_state(za, OnCloseCancel, FreeWatch, w);
}

int TZipLibrary::Add(int kind) {
  Run run(*this);
  ChangedFile.clear();
  if (run.Nested() || kind < 0 || kind > 2 || Compression < 0 || Compression > 9 || ZipFileName.empty())
    return zrParameter;
  if (MultidiskMode && kind != 0) return zrParameter;
  std::error_code ec;
  if (!TempPath.empty() && !fs::is_directory(TempPath, ec)) return zrTempPath;
  SpecSet specs = SpecSet::From(FilesToProcess);
  const bool exists = fs::exists(ZipFileName, ec);
  if (kind == 1 && !exists) return zrNotFound;
  ZipApiPreload preload;

  // An existing archive is rewritten in one pass where it can be: its entries are copied as
  // they are and the files libzip writes go into an archive of their own first (see
  // ZipRewrite). Otherwise libzip writes the whole archive.
  ZipRewrite rewrite;
  bool raw = exists && rewrite.Load(ZipFileName);
  // Declared before the archive handle: libzip lets go of the sources before the helpers end.
  DeflateAhead ahead(Compression, DeflateHelpers);
  std::string changed;  // a file the checked sources found changed
  ZipHandle zip;
  int result = zrOk;
  // Every new archive is written into a file of ours with no name until it is complete, as the
  // staged entries of a rewrite are (never named at all): nothing of either outlives the
  // process, however it ends. An existing archive libzip writes as a whole goes into such a
  // file too, never into a temporary file of libzip's own.
  engine::PendingFile fresh, staged, rewritten;
  if (!raw && exists && (result = zip.OpenInto(ZipFileName, rewritten)) != zrOk) return result;

  std::vector<SourceFile> sources;
  // About one file for each entry, mostly: room made once instead of growing through copies.
  if (raw) sources.reserve(rewrite.Entries().size());
  if (kind == 1 && specs.names.empty()) {
    std::vector<std::string> names;
    if (raw) {
      for (const ZipRewrite::Entry& e : rewrite.Entries()) names.emplace_back(e.name);
    } else {
      zip_int64_t n = Zip().zip_get_num_entries(zip.get(), 0);
      for (zip_int64_t i = 0; i < n; ++i) names.push_back(EntryName(zip.get(), i));
    }
    SourcesFromEntries(names, specs, sources);
  } else if ((result = CollectSources(*this, specs, sources)) != zrOk) {
    return result;
  }

  if (!exists) {
    if (!fresh.CreateIn(engine::FolderOf(ZipFileName), NewArchiveMode.value_or(0666), NewArchiveMode.has_value()))
      return ResultOfZipError(ZIP_ER_TMPOPEN, errno);
    if ((result = zip.Create(fresh.Fd())) != zrOk) return result;
  } else if (raw) {
    if (!staged.CreateIn(TempPath.empty() ? engine::FolderOf(ZipFileName) : TempPath, 0600, true))
      return ResultOfZipError(ZIP_ER_TMPOPEN, errno);
    if ((result = zip.Create(staged.Fd())) != zrOk) return result;
  }
  zip_t* za = zip.get();

  const std::string password = Password.substr(0, kMaxPassword);
  std::vector<std::string> added;
  int folders = 0;
  for (const SourceFile& s : sources) {
    // The entry of that name the archive holds, and whether the file is newer than it.
    bool present = false, newer = true;
    int replaced = -1;
    if (raw) {
      replaced = rewrite.Find(s.stored);
      present = replaced >= 0;
      // Compared as DOS times, in the even seconds they keep.
      if (present)
        newer = engine::UnixToDosDateTime(s.mtime) > rewrite.Entries()[replaced].dosDateTime;
    } else {
      zip_int64_t index = Zip().zip_name_locate(za, s.stored.c_str(), 0);
      present = index >= 0;
      zip_stat_t st;
      if (present && Zip().zip_stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME))
        newer = FileIsNewer(s.mtime, st.mtime);
    }
    TZipLibFileStats stats;
    stats.FileName = s.path;
    stats.Size = s.size;
    stats.DateTime = s.mtime;
    stats.IsFolder = s.folder;
    if (s.folder) {
      if (present || kind == 1) continue;
      if (!Fire(*this, OnAdding, stats)) return zrAborted;
      if (Zip().zip_dir_add(za, s.stored.c_str(), ZIP_FL_ENC_GUESS) < 0) return zip.LastResult();
      ++folders;
      continue;
    }
    if (kind == 1 && (!present || !newer)) continue;
    if (kind == 2 && present && !newer) continue;
    if (!Fire(*this, present ? OnUpdating : OnAdding, stats)) return zrAborted;
    // libzip opens sources only while writing; an unreadable one would fail the whole write
    // late, so it fails the operation now, before anything is written.
    if (!Readable(s.path)) return zrFileIO;
    bool store = Compression == 0 || HasStoredExtension(s.stored, StoredExtensions);
    zip_source_t* src = !store && DeflateHelpers >= 0 && DeflateAhead::Takes(s.size)
                            ? ahead.Source(za, s.path, s.size, s.mtime)
                            : CheckedFileSource(za, s.path, s.size, s.mtime, changed);
    if (!src) return zip.LastResult();
    zip_int64_t index = Zip().zip_file_add(za, s.stored.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
    if (index < 0) {
      Zip().zip_source_free(src);
      return zip.LastResult();
    }
    if (raw && replaced >= 0) rewrite.Entries()[replaced].replacement = static_cast<int>(index);
    Zip().zip_set_file_compression(za, index, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             store ? 0 : static_cast<zip_uint32_t>(Compression));
    if (!password.empty() &&
        Zip().zip_file_set_encryption(za, index, ZIP_EM_TRAD_PKWARE, password.c_str()) < 0)
      return zip.LastResult();
    Zip().zip_file_set_external_attributes(za, index, 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(S_IFREG | (s.mode & 0777)) << 16);
    Zip().zip_file_set_mtime(za, index, s.mtime, 0);
    TZipLibFileComment comment{s.path, {}};
    if (!Fire(*this, OnFileComment, comment)) return zrAborted;
    if (!comment.Comment.empty()) {
      std::string text = CutText(comment.Comment, kMaxComment);
      Zip().zip_file_set_comment(za, index, text.data(), static_cast<zip_uint16_t>(text.size()), 0);
    }
    added.push_back(s.path);
  }
  if (added.empty() && folders == 0) return zrNothingToDo;
  WatchClose(*this, za);
  result = zip.Close();
  if (result == zrOk && raw) result = rewrite.Write(*this, staged.Fd());
  if (result == zrOk && !exists && (engine::CancelRequested() || AbortRequested)) result = zrAborted;
  if (result == zrOk && !raw && exists) result = zip.PutInPlace(rewritten, ZipFileName, ArchiveStamp);
  if (result == zrOk && !exists) {
    // A new archive takes only a free name: never a file someone put there meanwhile.
    engine::FileStamp stamp = ArchiveStamp.value_or(engine::FileStamp{});
    if (const int err = fresh.PublishOver(engine::NameOf(ZipFileName), stamp))
      result = ResultOfZipError(ZIP_ER_RENAME, err);
    else if (ArchiveStamp)
      ArchiveStamp = stamp;
  }
  if (result != zrOk) {
    ChangedFile = ahead.Changed().empty() ? changed : ahead.Changed();
    return result;
  }
  // Sources go only now that the archive holding them is safely on disk.
  if (MoveFiles)
    for (const std::string& path : added) ::unlink(path.c_str());
  return zrOk;
}

int TZipLibrary::Delete() {
  Run run(*this);
  if (run.Nested() || MultidiskMode || ZipFileName.empty()) return zrParameter;
  SpecSet specs = SpecSet::From(FilesToProcess);
  if (specs.names.empty() && specs.includes.empty()) return zrNothingToDo;
  const std::unordered_set<std::string_view> exact(specs.names.begin(), specs.names.end());
  auto selected = [&](std::string_view name) {
    return ExactNames ? exact.count(name) != 0 : specs.SelectsEntry(name);
  };

  ZipRewrite rewrite;
  if (rewrite.Load(ZipFileName)) {
    size_t deleted = 0;
    std::vector<ZipRewrite::Entry>& entries = rewrite.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!selected(entries[i].name)) continue;
      TZipLibFileStats stats = rewrite.Stats(static_cast<int>(i));
      if (!Fire(*this, OnDeleting, stats)) return zrAborted;
      entries[i].drop = true;
      ++deleted;
    }
    if (deleted == 0) return zrNothingToDo;
    if (deleted < entries.size()) return rewrite.Write(*this, -1);
    // Nothing left: as libzip does, no empty archive stays behind (only the one that was read).
    if (::access(ZipFileName.c_str(), W_OK) != 0) return ResultOfZipError(ZIP_ER_REMOVE, errno);
    if (const int err = engine::RemoveIfStamp(ZipFileName, ArchiveStamp.value_or(rewrite.Opened())))
      return ResultOfZipError(ZIP_ER_REMOVE, err);
    if (ArchiveStamp) ArchiveStamp = engine::FileStamp{};
    return zrOk;
  }

  ZipHandle zip;
  engine::PendingFile rewritten;
  int result = zip.OpenInto(ZipFileName, rewritten);
  if (result != zrOk) return result;
  zip_t* za = zip.get();
  int deleted = 0;
  zip_int64_t n = Zip().zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    std::string name = EntryName(za, i);
    if (!selected(name)) continue;
    TZipLibFileStats stats = StatsOf(za, i);
    stats.FileName = name;
    if (!Fire(*this, OnDeleting, stats)) return zrAborted;
    if (Zip().zip_delete(za, i) < 0) return zip.LastResult();
    ++deleted;
  }
  if (deleted == 0) return zrNothingToDo;
  WatchClose(*this, za);
  result = zip.Close();
  return result == zrOk ? zip.PutInPlace(rewritten, ZipFileName, ArchiveStamp) : result;
}

int TZipLibrary::List() {
  Run run(*this);
  if (run.Nested() || ZipFileName.empty()) return zrParameter;
  ZipHandle zip;
  int result = zip.Open(ZipFileName, ZIP_RDONLY);
  if (result != zrOk) return result;
  zip_t* za = zip.get();
  SpecSet specs = SpecSet::From(FilesToProcess);
  zip_int64_t n = Zip().zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    std::string name = EntryName(za, i);
    if (!specs.SelectsEntry(name)) continue;
    TZipLibFileStats stats = StatsOf(za, i);
    stats.FileName = name;
    if (!Fire(*this, OnListing, stats)) return zrAborted;
  }
  return zrOk;
}

int TZipLibrary::GetZipComment(std::string& text) {
  Run run(*this);
  text.clear();
  int result = run.Nested() || ZipFileName.empty() ? zrParameter : zrOk;
  ZipHandle zip;
  if (result == zrOk) result = zip.Open(ZipFileName, ZIP_RDONLY);
  if (result != zrOk) {
    text = "Error #" + std::to_string(result);
    return result;
  }
  int len = 0;
  const char* comment = Zip().zip_get_archive_comment(zip.get(), &len, ZIP_FL_ENC_GUESS);
  if (comment && len > 0) text.assign(comment, static_cast<size_t>(len));
  return zrOk;
}

int TZipLibrary::SetZipComment(const std::string& text) {
  Run run(*this);
  if (run.Nested() || MultidiskMode || ZipFileName.empty()) return zrParameter;
  ZipHandle zip;
  engine::PendingFile rewritten;
  int result = zip.OpenInto(ZipFileName, rewritten);
  if (result != zrOk) return result;
  std::string cut = CutText(text, kMaxArchiveComment);
  if (Zip().zip_set_archive_comment(zip.get(), cut.empty() ? nullptr : cut.data(),
                              static_cast<zip_uint16_t>(cut.size())) < 0)
    return zip.LastResult();
  // The write answers Abort and the stop signals as every other write does.
  WatchClose(*this, zip.get());
  result = zip.Close();
  return result == zrOk ? zip.PutInPlace(rewritten, ZipFileName, ArchiveStamp) : result;
}

}  // namespace ziplib
