/*
 * Extracts the selected entries of an archive into a target folder, with libzip reading each entry
 * and an engine sink writing it out. TZipLibrary::Extract walks the entries in archive order,
 * filters them through the file specs, opens each output folder below the target, applies the
 * freshen, update and overwrite rules and fires the component's events. Extraction then streams
 * one entry at a time, asking again for a password when libzip reports a wrong one. One Extraction
 * serves the whole run, so a password given for one entry is tried first on each later encrypted
 * entry.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/core/entry_sink.h"
#include "engine/core/safe_path.h"
#include "engine/messages.h"
#include "platform/ziplib/zip_archive.h"
#include "platform/ziplib/zip_library.h"
#include "platform/ziplib/zip_run.h"
#include "platform/ziplib/zip_specs.h"

namespace ziplib {

namespace fs = std::filesystem;

namespace {

// Mode for the written file: a Unix entry carries it in the upper 16 bits of its attributes
// (0x81ED0000 gives 0755); otherwise only the read-only bit counts; nullopt when the attributes
// can't be read.
std::optional<mode_t> ModeOf(zip_t* za, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (Zip().zip_file_get_external_attributes(za, index, 0, &system, &attributes) < 0) return std::nullopt;
  if (system == ZIP_OPSYS_UNIX && (attributes >> 16) != 0) return (attributes >> 16) & 0777;
  if (attributes & 1) {  // read-only
    // The umask can only be read by setting it, so it is set to 0 and put back at once; with umask
    // 027 the result is 0440.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0444 & ~mask;
  }
  return std::nullopt;  // the sink gives 0666 less the umask
}

// Keeps the password across entries: it starts as the component's password cut to kMaxPassword and
// becomes whatever the last password query returned.
class Extraction {
 public:
  Extraction(TZipLibrary& lib, zip_t* za) : lib_(lib), za_(za), password_(lib.Password.substr(0, TZipLibrary::kMaxPassword)) {}

  // One entry into `out`; returns a zip result code (zrAborted ends the whole run).
  int Entry(zip_uint64_t index, const TZipLibFileStats& stats, const engine::OutputFolder& folder,
            const std::string& name) {
    // Each wrong password asks the caller again; the loop ends on any other result, or with
    // zrAborted when the query is refused or its reply is not 2.
    while (true) {
      bool wrongPassword = false;
      int result = TryEntry(index, stats, folder, name, wrongPassword);
      if (!wrongPassword) return result;
      TZipLibPwdQuery query{stats.FileName, {}, 1};
      if (!Fire(lib_, lib_.OnPwdQuery, query) || query.Reply != 2) return zrAborted;
      password_ = query.Password.substr(0, TZipLibrary::kMaxPassword);
    }
  }

 private:
  int TryEntry(zip_uint64_t index, const TZipLibFileStats& stats, const engine::OutputFolder& folder,
               const std::string& name, bool& wrongPassword) {
    // An unencrypted entry opens with no password, so a stale one never reaches libzip.
    const char* pwd = stats.Encrypted ? password_.c_str() : nullptr;
    zip_file_t* zf = Zip().zip_fopen_index_encrypted(za_, index, 0, pwd);
    if (!zf) {
      // The archive's error is cleared so a later open does not report this one; a missing or
      // wrong password is flagged for the retry in Entry.
      int code = Zip().zip_error_code_zip(Zip().zip_get_error(za_));
      Zip().zip_error_clear(za_);
      wrongPassword = code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD;
      return ResultOfZipError(code, 0);
    }
    // zip_fclose runs on every return below, the early ones included.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zf, Zip().zip_fclose);
    engine::EntrySink sink;
    // A full disk or exhausted quota is told apart from other I/O failures by errno.
    if (!sink.OpenFile(folder, name)) return errno == ENOSPC || errno == EDQUOT ? zrDiskFull : zrFileIO;
    std::vector<uint8_t> buffer(1 << 18);
    uint64_t done = 0;
    int lastPercent = -1;
    // A status also goes out after a while without a new percentage: inside a very large entry
    // one percent may take seconds, and the caller's window lives on these calls.
    using Clock = std::chrono::steady_clock;
    constexpr auto kStatusQuiet = std::chrono::milliseconds(50);
    Clock::time_point lastStatus = Clock::now();
    while (true) {
      zip_int64_t n = Zip().zip_fread(zf, buffer.data(), buffer.size());
      if (n < 0) {
        int code = Zip().zip_error_code_zip(Zip().zip_file_get_error(zf));
        // The traditional cipher checks one byte of the password: a wrong one that passes it
        // shows up as damaged data.
        wrongPassword = stats.Encrypted && (code == ZIP_ER_CRC || code == ZIP_ER_ZLIB ||
                                            code == ZIP_ER_COMPRESSED_DATA);
        return ResultOfZipError(code, 0);
      }
      if (n == 0) break;
      try {
        // The sink reports write failures by throwing; a full disk keeps its own result code.
        sink.Write(buffer.data(), static_cast<size_t>(n));
      } catch (const engine::E_RAISE& e) {
        return e.Code == engine::msg::DiskFull ? zrDiskFull : zrFileIO;
      }
      done += static_cast<uint64_t>(n);
      // With 3 MiB done of a 12 MiB entry this gives 25; an empty entry reports 100.
      int percent = stats.Size ? static_cast<int>(done * 100 / stats.Size) : 100;
      if (lib_.OnStatus && (percent != lastPercent || Clock::now() - lastStatus >= kStatusQuiet)) {
        lastPercent = percent;
        lastStatus = Clock::now();
        TZipLibFileStats progress = stats;
        progress.PercentDone = percent;
        if (!Fire(lib_, lib_.OnStatus, progress)) return zrAborted;
      }
    }
    // The entry's time and mode go on at commit; a nullopt mode leaves the choice to the sink.
    int failed = sink.Commit(stats.DateTime, ModeOf(za_, index));
    return failed == 0 ? zrOk : failed == engine::msg::DiskFull ? zrDiskFull : zrFileIO;
  }

  TZipLibrary& lib_;
  zip_t* za_;
  std::string password_;
};

}  // namespace

// `kind` 0 extracts all selected entries, 1 only replaces existing files that are older, 2 also
// writes files not yet there.
int TZipLibrary::Extract(int kind) {
  Run run(*this);
  // Extract may not run inside another call of the component; multidisk archives allow only a
  // plain extract.
  if (run.Nested() || kind < 0 || kind > 2 || ZipFileName.empty()) return zrParameter;
  if (MultidiskMode && kind != 0) return zrParameter;
  ZipHandle zip;
  int result = zip.Open(ZipFileName, ZIP_RDONLY);
  if (result != zrOk) return result;
  zip_t* za = zip.get();

  std::error_code ec;
  // Errors from resolving or creating the target are not checked one by one: the is_directory test
  // below catches any of them.
  fs::path targetPath = ExtractDirectory.empty() ? fs::current_path(ec) : fs::absolute(ExtractDirectory, ec);
  fs::create_directories(targetPath, ec);
  if (!fs::is_directory(targetPath, ec)) return zrFileIO;
  // Trailing slashes go so that target + "/" + rel has exactly one slash; a target of "/" is kept.
  std::string target = targetPath.lexically_normal().string();
  while (target.size() > 1 && target.back() == '/') target.pop_back();

  SpecSet specs = SpecSet::From(FilesToProcess);
  Extraction extraction(*this, za);
  // Counts every selected entry, even one skipped later, so zrNothingToDo means the specs selected
  // nothing.
  int matched = 0;
  zip_int64_t n = Zip().zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    std::string name = EntryName(za, i);
    if (!specs.SelectsEntry(name)) continue;
    ++matched;
    TZipLibFileStats stats = StatsOf(za, i);
    stats.FileName = name;
    std::string rel = engine::ConfineStoredName(name);
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    // Folders are opened part by part below the target and never through a link, so neither
    // the archive nor a link already in the target can steer output elsewhere.
    engine::OutputFolder folder;
    if (stats.IsFolder) {
      // A folder entry only makes its folder when paths are used; a failure is recorded and the
      // run goes on.
      if (UsePaths && !rel.empty() && !folder.Open(target, rel, true)) result = zrFileIO;
      continue;
    }
    // Without paths only the last part stays: "a/b/c.txt" becomes "c.txt".
    if (!UsePaths) rel = std::string(FileNamePart(rel));
    if (rel.empty()) continue;
    size_t slash = rel.rfind('/');
    std::string leaf = slash == std::string::npos ? rel : rel.substr(slash + 1);
    // Freshening only replaces files, so it makes no folders.
    if (!folder.Open(target, slash == std::string::npos ? std::string() : rel.substr(0, slash), kind != 1)) {
      // Freshening finds no folder to put a file in and skips it without error.
      if (!(kind == 1 && errno == ENOENT)) result = zrFileIO;
      continue;
    }
    std::string out = target + "/" + rel;
    struct stat st;
    // Looked up relative to the opened folder without following a link, so a link at the leaf is
    // seen as itself.
    bool exists = ::fstatat(folder.Fd(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
      result = zrFileIO;
      continue;
    }
    // A file counts as older only when its time is strictly below the entry's; equal times are not
    // replaced.
    bool newer = !exists || stats.DateTime > st.st_mtime;
    if (kind == 1 && (!exists || !newer)) continue;
    if (kind == 2 && !newer) continue;
    if (exists && Overwrite == xowNever) continue;
    if (exists && Overwrite == xowAsk) {
      TZipLibReplace ask{out, 0};
      if (!Fire(*this, OnReplace, ask)) return zrAborted;
      if (ask.Reply != 1) continue;
    }
    if (!Fire(*this, OnExtracting, stats)) return zrAborted;
    int entryResult = extraction.Entry(static_cast<zip_uint64_t>(i), stats, folder, leaf);
    // Other failures are recorded and the run goes on, so the result is the last entry's failure.
    if (entryResult == zrAborted) return zrAborted;
    if (entryResult != zrOk) result = entryResult;
  }
  return matched == 0 ? zrNothingToDo : result;
}

}  // namespace ziplib
