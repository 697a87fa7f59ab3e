// The BH writer's add side: searching folders, writing entries (stored or Fuse, encrypted when a
// password is set), and deleting moved files once the archive is in place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "engine/codec/zip_crypt.h"
#include "engine/core/dos_time.h"
#include "engine/core/entry_sink.h"
#include "engine/core/file_errors.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/crc.h"
#include "engine/formats/bh/blak_hole_run.h"
#include "engine/formats/bh/fuse_compress.h"

namespace engine {

namespace {

constexpr size_t kBhCopyBlock = 32 * 1024;
constexpr size_t kMaxName = 0xFFFF - kBhHeaderSize;  // the header size field is 16-bit

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Plain files (or sub-folders) of a folder, names beginning with "." left out (hidden), in
// name order so that archives come out the same on every run.
std::vector<std::string> FolderEntries(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0) continue;
    if (folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Reads from a descriptor, retrying interrupted calls; raises EInOutError on failure.
size_t ReadSource(int fd, uint8_t* buffer, size_t n) {
  // A cancelled process (a signal) leaves the run at once: the old archive stays.
  if (CancelRequested()) throw E_RAISE(msg::UserAborted);
  for (;;) {
    const ssize_t got = ::read(fd, buffer, n);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) throw EInOutError("Read error");
  }
}

void WriteHeader(FileStream& out, const BhHeader& h) {
  uint8_t raw[kBhHeaderSize];
  SerializeBhHeader(h, raw);
  out.Write(raw, sizeof raw);
  out.Write(h.name.data(), h.name.size());
}

// Closes the source however the entry ends.
struct SourceFile {
  int fd = -1;
  ~SourceFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

namespace bh_writer {
std::string EntryNameKey(const std::string& name) {
  std::string key = StoredNameOutput(name, NameCodePage::Cp437);
  for (char& c : key) c = Lower(c);
  return key;
}
}  // namespace bh_writer

using bh_writer::CurrentFolder;
using bh_writer::EntryNameKey;
using bh_writer::NormalFolder;

// ---- Run helpers ----

void TBlakHole::Run::AddOld(OldEntry e) {
  oldByName[EntryNameKey(e.header.name)].push_back(old.size());
  old.push_back(std::move(e));
}

void TBlakHole::Run::AddWritten(NewEntry e) {
  writtenByName[EntryNameKey(e.name)].push_back(written.size());
  written.push_back(std::move(e));
}

const std::vector<size_t>& TBlakHole::Run::Named(const std::unordered_map<std::string, std::vector<size_t>>& index,
                                                 const std::string& name) {
  static const std::vector<size_t> none;
  const auto it = index.find(EntryNameKey(name));
  return it == index.end() ? none : it->second;
}

const std::vector<std::string>& TBlakHole::Run::Listing(const std::string& folder, bool subFolders) {
  auto& cache = subFolders ? folders : files;
  const auto it = cache.find(folder);
  if (it != cache.end()) return it->second;
  return cache.emplace(folder, FolderEntries(folder, subFolders)).first->second;
}

void TBlakHole::Run::NoteOwnFiles(const std::string& archive) {
  struct stat st;
  if (::stat(archive.c_str(), &st) == 0) ownFiles.emplace_back(st.st_dev, st.st_ino);
  // The work files, named or not, by what they are.
  for (FileStream* f : {static_cast<FileStream*>(image.get()), static_cast<FileStream*>(newEntries.get())})
    if (f && f->IsOpen() && ::fstat(f->Descriptor(), &st) == 0) ownFiles.emplace_back(st.st_dev, st.st_ino);
}

bool TBlakHole::Run::IsOwnFile(const struct stat& st) const {
  return std::find(ownFiles.begin(), ownFiles.end(), std::make_pair(st.st_dev, st.st_ino)) != ownFiles.end();
}

void TBlakHole::Run::CopyFromOld(ArchiveInput& in, int64_t pos, uint64_t n, FileStream& out) {
  std::vector<uint8_t> buf(64 * 1024);
  while (n > 0) {
    if (CancelRequested()) throw E_RAISE(msg::UserAborted);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(n, buf.size()));
    if (!in.ReadExact(pos, buf.data(), want)) throw EInOutError("Unexpected end of archive");
    out.Write(buf.data(), want);
    pos += static_cast<int64_t>(want);
    n -= want;
  }
}

void TBlakHole::Run::CopyStream(FileStream& in, uint64_t n, FileStream& out) {
  std::vector<uint8_t> buf(64 * 1024);
  while (n > 0) {
    if (CancelRequested()) throw E_RAISE(msg::UserAborted);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(n, buf.size()));
    if (!in.ReadExact(buf.data(), want)) throw EInOutError("Unexpected end of stream");
    out.Write(buf.data(), want);
    n -= want;
  }
}

void TBlakHole::Run::DeleteMovedFiles(TBlakHole& owner) const {
  for (const Written& w : moved) {
    struct stat st;
    if (::stat(w.path.c_str(), &st) != 0 || st.st_dev != w.dev || st.st_ino != w.ino || st.st_size != w.size ||
        st.st_mtim.tv_sec != w.mtime.tv_sec || st.st_mtim.tv_nsec != w.mtime.tv_nsec)
      continue;  // changed since it was read: the archive does not hold this content
    if (::unlink(w.path.c_str()) != 0) owner.ReportArchiveWarning(w.path, "0", msg::DeleteError);
  }
}

// ---- searching ----

std::string TBlakHole::SetEntryName(const std::string& folder, const std::string& name) const {
  if (!StoreDirs) return Cp437StoredName(name);
  // The folder as the system spells it: the root file system is drive C:, "\" separates.
  std::string stored = "C:" + folder;
  for (char& c : stored)
    if (c == '/') c = '\\';
  if (stored.back() != '\\') stored += '\\';
  return Cp437StoredName(stored + name);
}

bool TBlakHole::Excluded(const std::string& entryName) const {
  for (const std::string& mask : ExcludeSpec) {
    if (mask.empty() || !MatchFileSpec(entryName, mask)) continue;
    const std::string maskFolder = ExtractFilePath(mask);
    if (maskFolder.empty() || NormalFolder(maskFolder, CurrentFolder()) == searchFolder_) return true;
  }
  return false;
}

bool TBlakHole::FindOld(const Run& run, const std::string& name, uint32_t size, uint32_t dosDateTime) const {
  const uint8_t method = Method == TMethod::mtFuse || !Password.empty() ? kBhMethodFuse : kBhMethodStored;
  for (size_t i : Run::Named(run.oldByName, name)) {
    const OldEntry& e = run.old[i];
    if (ExactNames && e.header.name != name) continue;
    if (e.header.method != method) return false;
    if (e.header.dosDateTime == dosDateTime && e.header.originalSize == size) return true;
    if (!DupeFiles) return true;
  }
  return false;
}

// Unlike the old archive, the method is not compared here: an entry of this run that Fuse could
// not shrink is stored, and the same file found again (by a second line or mask) must not come
// in a second time. That is the same name exactly, as read back: names that differ only in case
// are two files here, and both go in.
bool TBlakHole::FindNew(const Run& run, const std::string& name, uint32_t size, uint32_t dosDateTime) const {
  for (size_t i : Run::Named(run.writtenByName, name)) {
    const NewEntry& e = run.written[i];
    if (e.name != name && StoredNameOutput(e.name, NameCodePage::Cp437) != StoredNameOutput(name, NameCodePage::Cp437))
      continue;
    if (e.dosDateTime == dosDateTime && e.size == size) return true;
    if (!DupeFiles) return true;
  }
  return false;
}

void TBlakHole::AddMatchingFiles(Run& run, const std::string& folder, const std::string& spec, bool recurse,
                                 bool exact) {
  searchFolder_ = folder;
  // A line naming one file is that file alone: no listing of its folder (a hidden name is never
  // found, as no listing shows it).
  std::vector<std::string> named;
  struct stat file;
  if (exact && spec[0] != '.' && ::stat((folder + spec).c_str(), &file) == 0 && S_ISREG(file.st_mode))
    named.push_back(spec);
  for (const std::string& name : exact ? named : run.Listing(folder, false)) {
    if (Cancel) break;
    if (!exact && !MatchFileSpec(name, spec)) continue;
    FileName = SetEntryName(folder, name);
    if (Excluded(FileName)) continue;
    const std::string path = folder + name;
    SourceFile source;
    source.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (source.fd < 0 || ::fstat(source.fd, &st) != 0) RaiseArchiveError(path, msg::OpenError);
    if (run.IsOwnFile(st)) continue;
    const uint32_t dos = UnixToDosDateTime(st.st_mtime);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size >= kFourGiB || FileName.size() > kMaxName) RaiseArchiveError(path, msg::WriteError);
    if (run.archiveExisted && FindOld(run, FileName, static_cast<uint32_t>(size), dos)) {
      ++EntryCount;  // already in the archive: it stays as it is
      continue;
    }
    if (!DupeFiles && FindNew(run, FileName, static_cast<uint32_t>(size), dos)) continue;
    bool extract = true;
    if (OnBegin) OnBegin(this, FileName, EntryCount + 1, extract);
    const uint16_t attributes = static_cast<uint16_t>(0x20 | ((st.st_mode & S_IWUSR) ? 0 : 0x01));
    try {
      WriteBhEntry(run, source.fd, path, dos, attributes, size);
    } catch (...) {
      ++EntryCount;
      if (OnEnd) OnEnd(this, FileName, false);
      throw;
    }
    ++EntryCount;
    if (OnEnd) OnEnd(this, FileName, true);
    run.moved.push_back({path, st.st_dev, st.st_ino, st.st_size, st.st_mtim});
  }
  if (!recurse || Cancel) return;
  for (const std::string& sub : run.Listing(folder, true)) {
    if (Cancel) break;
    const std::string subFolder = folder + sub + "/";
    if (OnRecurseDir) OnRecurseDir(this, folder + sub);
    AddMatchingFiles(run, subFolder, spec, false, exact);
  }
  searchFolder_ = folder;
}

// ---- writing one entry ----

void TBlakHole::StoreData(Run& run, int fd, uint64_t size, uint32_t& crc) {
  std::vector<uint8_t> buf(kBhCopyBlock);
  uint64_t left = size;
  while (left > 0) {
    const size_t got = ReadSource(fd, buf.data(), static_cast<size_t>(std::min<uint64_t>(left, buf.size())));
    if (got == 0) throw EInOutError("The file changed while it was read");
    Crc32Buffer(buf.data(), static_cast<ptrdiff_t>(got), crc);
    run.newEntries->Write(buf.data(), got);
    left -= got;
  }
}

void TBlakHole::WriteBhEntry(Run& run, int fd, const std::string& path, uint32_t dosDateTime, uint16_t attributes,
                             uint64_t size) {
  TTempFileStream& out = *run.newEntries;
  const bool encrypt = !Password.empty();
  // Every header byte the writer does not set is 0 (versions, bytes 29 to 32, flag bits 1 to 7).
  BhHeader h;
  h.SetName(FileName);
  h.flags = encrypt ? kBhFlagEncrypted : 0;
  // Stored data is never encrypted in this format, so an encrypted entry is always a Fuse stream.
  h.method = Method == TMethod::mtFuse || encrypt ? kBhMethodFuse : kBhMethodStored;
  h.originalSize = static_cast<uint32_t>(size);
  h.dosDateTime = dosDateTime;
  h.attributes = attributes;
  const uint8_t step = static_cast<uint8_t>(5 * (static_cast<int>(ProgressNotify) + 1));

  try {
    const uint64_t start = out.Position();
    WriteHeader(out, h);
    const uint64_t cryptPos = out.Position();
    if (encrypt) {
      const uint8_t placeholder[kBhCryptHeaderSize] = {};
      out.Write(placeholder, sizeof placeholder);
    }
    const uint64_t dataStart = out.Position();
    uint32_t crc = kBhCrcStart;
    uint64_t packed = 0;
    ZipKeys keys;
    if (size > 0 && h.method == kBhMethodStored) {
      DoProgress(0);
      StoreData(run, fd, size, crc);
      packed = size;
      DoProgress(100);
    } else if (size > 0) {
      if (encrypt) keys.Init(Password);
      uint64_t read = 0;
      FuseRun fuse;
      fuse.read = [&](uint8_t* buffer, size_t n) {
        const size_t got = ReadSource(fd, buffer, n);
        Crc32Buffer(buffer, static_cast<ptrdiff_t>(got), crc);
        read += got;
        return got;
      };
      fuse.write = [&out](const uint8_t* buffer, size_t n) { out.Write(buffer, n); };
      fuse.total = size;
      fuse.progress = [this](uint8_t percent) { DoProgress(percent); };
      fuse.progressStep = step;
      fuse.keys = encrypt ? &keys : nullptr;
      fuse.giveUp = !encrypt;
      const FuseResult result = FuseCompress(fuse);
      if (result.notPackable && !encrypt) {
        // Stored instead, from the start of the file and of the entry's data.
        h.method = kBhMethodStored;
        crc = kBhCrcStart;
        out.Seek(dataStart);
        if (::lseek(fd, 0, SEEK_SET) != 0) throw EInOutError("Seek error");
        StoreData(run, fd, size, crc);
        packed = size;
        DoProgress(100);
      } else {
        if (read != size) throw EInOutError("The file changed while it was read");
        packed = result.produced;
      }
    }
    uint8_t extra;
    if (ReadSource(fd, &extra, 1) != 0) throw EInOutError("The file changed while it was read");
    const uint64_t packedField = packed + (encrypt ? kBhCryptHeaderSize : 0);
    if (packedField >= kFourGiB) RaiseArchiveError(path, msg::WriteError);
    h.crc32 = crc;
    h.packedSize = static_cast<uint32_t>(packedField);
    if (encrypt) {
      const auto cryptHeader = MakeZipCryptHeader(Password, crc, keys);
      out.Seek(cryptPos);
      out.Write(cryptHeader.data(), cryptHeader.size());
    }
    out.Seek(start);
    WriteHeader(out, h);
    out.Seek(dataStart + packed);
    out.TruncateHere();  // a Fuse run given up may have left bytes behind the stored data
  } catch (const EWriteError&) {
    RaiseArchiveError(FileName, msg::WriteError);
  } catch (const EInOutError&) {
    RaiseArchiveError(path, msg::ReadError);
  }
  CRC = h.crc32;
  run.AddWritten({FileName, h.method, dosDateTime, static_cast<uint32_t>(size)});
}

}  // namespace engine
