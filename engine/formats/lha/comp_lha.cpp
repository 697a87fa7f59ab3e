// The LHA writer: adding, replacing, appending and deleting entries, and the directory scan.
#include "engine/formats/lha/comp_lha.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "engine/core/dos_time.h"
#include "engine/core/entry_sink.h"
#include "engine/core/file_identity.h"
#include "engine/core/stored_name.h"
#include "engine/core/path_parts.h"
#include "engine/core/pending_stream.h"
#include "engine/core/shared_routines.h"
#include "engine/formats/lha/lha_replaced_names.h"

namespace engine {

namespace {

// The rebuild's name the system gives in its self-add message (the rebuild itself has no name).
constexpr const char* kRebuildSuffix = ".$$$";

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The file name without its extension (cut at the last "."), for the rebuild file's name.
std::string StemOf(const std::string& fileName) {
  size_t dot = fileName.rfind('.');
  return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// "%s" placeholders filled in order.
std::string FormatText(const std::string& text, const std::string& a, const std::string& b) {
  std::string out;
  const std::string* args[] = {&a, &b};
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's' && next < 2) {
      out += *args[next++];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void CopyBytes(FileStream& in, FileStream& out, uint64_t n) {
  std::vector<uint8_t> buf(64 * 1024);
  while (n > 0) {
    if (CancelRequested()) throw ECompLHAOperationAborted(lha_text::kCancelled);
    size_t want = static_cast<size_t>(std::min<uint64_t>(n, buf.size()));
    if (!in.ReadExact(buf.data(), want)) throw EInOutError("Unexpected end of archive");
    out.Write(buf.data(), want);
    n -= want;
  }
}

void WriteEndMark(FileStream& out) {
  const uint8_t zero = 0;
  out.Write(&zero, 1);
}

// The file being written (met again in a folder scan where it has a name).
bool IsOutput(FileStream& out, const struct stat& st) {
  struct stat own;
  return ::fstat(out.Descriptor(), &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino;
}

// The complete rebuild takes the archive's name, only while it shows `stamp`.
void Publish(PendingStream& out, const std::string& archive, FileStamp& stamp) {
  if (!out.Publish(archive, stamp)) throw ECompLHACouldNotRenameFile("Could not replace " + archive);
}

// A rebuild is renamed over the archive, which the folder allows even when the archive's own
// permissions do not: an archive its user may not write is never replaced.
void RefuseReadOnly(const std::string& archive, bool exists) {
  if (exists && ::access(archive.c_str(), W_OK) != 0) throw EInOutError("Archive is read-only: " + archive);
}

// Header errors of an old archive keep their own message when a rebuild fails.
bool IsHeaderError(const std::exception& e) {
  return dynamic_cast<const ECompLHAInvalidHeader*>(&e) || dynamic_cast<const ECompLHAInvalidHeaderLevel*>(&e) ||
         dynamic_cast<const ECompLHABadChecksum*>(&e) ||
         dynamic_cast<const ECompLHAUnrecognizedCompressionMethod*>(&e);
}

// A list entry holding "*" or "?" is a mask, unless it names an existing file: names may hold
// those characters here, and such a file is that file alone.
bool IsMask(const std::string& entry) {
  struct stat st;
  return entry.find_first_of("*?") != std::string::npos && ::lstat(entry.c_str(), &st) != 0;
}

// The stored names of an LHA archive, as spelt there.
std::set<std::string> StoredNamesOf(const std::string& archive) {
  std::set<std::string> names;
  FileStream in;
  if (!in.OpenRead(archive) || in.Size() <= 22) return names;
  LhaHeaderRecord h;
  uint16_t crc;
  std::string name;
  while (ReadLhaHeader(in, h, crc, name)) {
    names.insert(name);
    if (in.Position() + h.packedSize > in.Size()) break;
    in.Seek(in.Position() + h.packedSize);
  }
  return names;
}

}  // namespace

TCompLHAMethod MethodIndex(const std::string& id) {
  for (int m = 0; m < 4; ++m)
    if (id == MethodId(static_cast<TCompLHAMethod>(m))) return static_cast<TCompLHAMethod>(m);
  throw ECompLHAUnrecognizedCompressionMethod("Unrecognized compression method: \"" + id + "\" in header");
}

TCompLHA::TCompLHA()
    : ConfirmMessages{"Please confirm", "Compress %s as %s?", "Expand %s to %s?", "Delete %s from the archive?",
                      "Verify archive integrity of %s?"} {}

void TCompLHA::SetTargetPath(const std::string& path) { targetPath_ = AddBackslash(path); }
void TCompLHA::SetTempArchivePath(const std::string& path) { tempArchivePath_ = AddBackslash(path); }

std::string TCompLHA::StoredName(const std::string& path) const {
  std::string name = path;
  if (name.size() > 2 && name[1] == ':') name.erase(0, 2);
  for (char& c : name)
    if (c == '/') c = '\\';
  // A stored name never starts at a root: extraction elsewhere would write outside its target.
  if (name != "*")
    while (!name.empty() && name[0] == '\\') name.erase(0, 1);
  // Level 0 keeps the spelling too: on a case-sensitive system two names may differ in case only.
  if (ForceUpperCase) name = Upper(name);
  return name;
}

void TCompLHA::ConfirmFile(const std::string& original, std::string& target, TCompLHAProcessMode mode) {
  if (!Confirm || target.empty() || target == "*" || ConfirmMessages.empty()) return;
  size_t index = mode == TCompLHAProcessMode::pmCompress ? 1
                 : mode == TCompLHAProcessMode::pmDelete ? 3
                 : VerifyMode                            ? 4
                                                         : 2;
  if (index >= ConfirmMessages.size()) return;
  std::string text = FormatText(ConfirmMessages[index], original, target);
  if (text.empty() || !OnConfirm) return;
  switch (OnConfirm(ConfirmMessages[0], text)) {
    case TCompLHAConfirmAnswer::Yes: break;
    case TCompLHAConfirmAnswer::No: target.clear(); break;
    case TCompLHAConfirmAnswer::Cancel: target = "*"; break;
  }
}

bool TCompLHA::UseTempArchivePath() const {
  if (AllowDuplicates || tempArchivePath_.empty()) return false;
  std::string archiveFolder = AddBackslash(FolderOf(ArchiveName));
  if (StartsWithNoCase(archiveFolder, tempArchivePath_) && archiveFolder.size() == tempArchivePath_.size())
    return false;
  struct stat st;
  return ::stat(tempArchivePath_.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(tempArchivePath_.c_str(), W_OK) == 0;
}

LzhCodecRun TCompLHA::CodecRun() const {
  LzhCodecRun run;
  run.key = PasswordKey(Password);
  run.onProgress = OnShowProgress;
  run.cancel = &Cancel;
  return run;
}

bool TCompLHA::ReadEntryHeader(FileStream& in, LhaHeaderRecord& header, uint16_t& crc, std::string& name) {
  return IsTCompress ? ReadTCompressHeader(in, header, crc, name) : ReadLhaHeader(in, header, crc, name);
}

bool TCompLHA::ScanArchive() {
  EntryNames.clear();
  EntryInfos.clear();
  FileStream in;
  struct stat st;
  if (::stat(ArchiveName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (!in.OpenRead(ArchiveName)) throw EInOutError("Cannot open file " + ArchiveName);
  IsTCompress = IsTCompressArchive(in);
  if (in.Size() <= 21) return true;
  LhaHeaderRecord h;
  uint16_t crc;
  std::string name;
  while (ReadEntryHeader(in, h, crc, name)) {
    TCompLHAFileInfo info;
    info.MethodIndex = static_cast<uint8_t>(MethodIndex(h.method));
    info.PackedSize = static_cast<int32_t>(h.packedSize);
    info.OriginalSize = static_cast<int32_t>(h.originalSize);
    info.DateTime = h.DateTime();
    info.Attributes = h.attribute;
    info.HeaderLevel = static_cast<uint8_t>(h.Level());
    info.Encrypted = h.Scrambled();
    info.CRC = crc;
    info.DataPosition = static_cast<uint32_t>(in.Position());
    EntryNames.push_back(name);
    EntryInfos.push_back(info);
    in.Seek(in.Position() + h.packedSize);
  }
  return true;
}

void TCompLHA::CompressFiles() {
  ProcessedFiles.clear();
  AddToArchive(ArchiveName, FilesToProcess, CompressionMethod);
}

void TCompLHA::DeleteFiles() {
  ProcessedFiles.clear();
  if (!FilesToProcess.empty()) DeleteFromArchive(ArchiveName, FilesToProcess);
}

std::vector<std::string> TCompLHA::ExpandMasks(const std::vector<std::string>& list) const {
  std::vector<std::string> out;
  for (const std::string& entry : list) {
    if (!IsMask(entry)) {
      out.push_back(entry);
      continue;
    }
    // "DIR/*.txt/S": the folder is what comes before the mask, not before the switch.
    std::string mask = entry;
    const bool recurse = TakeRecurseSwitch(mask);
    std::vector<std::string> found;
    FindFiles(found, FolderOf(mask), false, NameOf(mask) + (recurse ? "/S" : ""));
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

std::string TCompLHA::StoredNameOf(const std::string& source) const {
  std::string stored = source;
  if (StorePath && !targetPath_.empty() && StartsWithNoCase(stored, targetPath_)) stored.erase(0, targetPath_.size());
  if (!StorePath) stored = NameOf(stored);
  return StoredName(stored);
}

void TCompLHA::AddToArchive(const std::string& archive, std::vector<std::string>& list, TCompLHAMethod method) {
  Cancel = false;
  struct stat archiveStat;
  const bool exists = ::stat(archive.c_str(), &archiveStat) == 0;
  RefuseReadOnly(archive, exists);
  const bool rebuild = exists && !AllowDuplicates;
  std::string folder = FolderOf(archive);
  if (rebuild && UseTempArchivePath()) folder = tempArchivePath_;
  const std::string stem = StemOf(NameOf(archive));
  const std::string named = rebuild ? folder + stem + kRebuildSuffix : archive;

  // Adding the archive to itself: by name or mask, and by identity (links and other spellings).
  const std::string selfAdd = "Cannot add " + named + " to itself!";
  std::vector<std::string> masks;
  std::copy_if(list.begin(), list.end(), std::back_inserter(masks), [](const std::string& e) { return IsMask(e); });
  if (InFileList(masks, named)) throw EWriteError(selfAdd);
  list = ExpandMasks(list);
  // Every file of the run keeps the entry of its own spelling, whether it is taken or not.
  std::set<std::string> sources;
  if (rebuild)
    for (const std::string& source : list) sources.insert(StoredNameOf(source));
  if (exists)
    for (const std::string& source : list)
      if (SameFile(source, archive)) throw EWriteError(selfAdd);

  if (!exists && MakeDirectories && !FolderOf(archive).empty()) {
    std::error_code ec;
    std::filesystem::create_directories(FolderOf(archive), ec);
    if (ec) throw EInOutError("Cannot create folder " + FolderOf(archive));
  }
  // A rebuild keeps the archive's mode; a new archive gets what the umask leaves.
  const mode_t mode = exists ? (archiveStat.st_mode & 0777) : NewArchiveMode.value_or(0666);
  FileStamp stamp = ArchiveStamp ? *ArchiveStamp : exists ? StampOfStat(archiveStat) : FileStamp{};
  PendingStream out;
  if (!out.Create(folder, mode, exists || NewArchiveMode)) throw ECompLHAInsufficientDiskSpace(lha_text::kDiskFullCompressing);

  try {
    if (exists && AllowDuplicates) {
      // Appending: the old archive without its end byte, then the new entries.
      FileStream old;
      if (!old.OpenRead(archive)) throw EInOutError("Cannot open file " + archive);
      if (IsTCompressArchive(old)) throw ECompLHAInvalidHeader(lha_text::kCannotAlterTCompress);
      uint64_t size = old.Size();
      if (size > 0) {
        uint8_t last = 1;
        old.Seek(size - 1);
        old.ReadExact(&last, 1);
        if (last == 0) --size;
      }
      old.Seek(0);
      CopyBytes(old, out, size);
    }
    CompressList(out, list, method);
    if (!rebuild) WriteEndMark(out);
  } catch (const EWriteError&) {
    throw ECompLHAInsufficientDiskSpace(lha_text::kDiskFullCompressing);
  }
  // Nothing was added: the archive stays exactly as it is.
  if (exists && ProcessedFiles.empty()) return;
  try {
    if (rebuild) {
      CopyEntries(out, archive, false, list, sources);
      WriteEndMark(out);
    }
    out.TruncateHere();
    out.Close();
  } catch (const ECompLHAOperationAborted&) {
    throw;
  } catch (const EInOutError& e) {
    // The old archive ends early (cut short, perhaps under the run): its fault, not the disk's.
    throw EInOutError(std::string(e.what()) + ": " + archive);
  } catch (const std::exception& e) {
    if (IsHeaderError(e)) throw;
    throw ECompLHAInsufficientDiskSpace(rebuild ? lha_text::kDiskFullCopying : lha_text::kDiskFullCompressing);
  }
  Publish(out, archive, stamp);
  if (ArchiveStamp) ArchiveStamp = stamp;
}

void TCompLHA::CompressList(FileStream& out, std::vector<std::string>& list, TCompLHAMethod method) {
  Cancel = false;
  const unsigned level = ArchiveType == TCompLHAArchiveType::caLHA ? 1 : 0;
  // The list ends up holding the stored names of the files taken, then what was not reached.
  // Kept names move down to `kept`; the ones left out in between go in one erase on the way out
  // (an erase per file left out made a refresh of many files grow with their square).
  size_t kept = 0, i = 0;
  struct Compact {
    std::vector<std::string>& list;
    const size_t& kept;
    const size_t& next;
    ~Compact() { list.erase(list.begin() + static_cast<ptrdiff_t>(kept), list.begin() + static_cast<ptrdiff_t>(next)); }
  } compact{list, kept, i};
  // The file each stored name of this run came from: a file reached twice is stored once, and
  // two files of one name are refused (unless duplicates are asked for).
  std::map<std::string, std::pair<dev_t, ino_t>> taken;
  while (i < list.size()) {
    const std::string source = list[i];
    std::string stored = StoredNameOf(source);

    struct stat st;
    int32_t dateTime = 0;
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || IsOutput(out, st)) {
      stored.clear();  // missing sources (and the output itself) are left out
    } else {
      dateTime = static_cast<int32_t>(UnixToDosDateTime(st.st_mtime));
      if (OnCheckFile) {
        OnCheckFile(source, stored, dateTime, TCompLHAProcessMode::pmCompress);
        stored = StoredName(stored);
      }
      ConfirmFile(source, stored, TCompLHAProcessMode::pmCompress);
    }
    if (stored.empty()) {
      ++i;
      continue;
    }
    if (stored == "*") {
      ++i;
      break;
    }
    if (!AllowDuplicates) {
      const auto [at, added] = taken.emplace(stored, std::make_pair(st.st_dev, st.st_ino));
      if (!added && at->second != std::make_pair(st.st_dev, st.st_ino))
        throw ECompLHADuplicateName(lha_text::kSameName);
      if (!added) {
        ++i;  // left out of the list with the other files not taken
        continue;
      }
    }
    // Fields that cannot hold the value are refused before the entry is written.
    if (static_cast<uint64_t>(st.st_size) >= kFourGiB)
      throw ECompLHAInvalidHeader("File too large for an LHA archive (4 GiB or more): " + source);
    // A level-0 header names no system, and its name is read as code page 437: a name that is
    // not UTF-8 gets a level-1 header, whose Unix id has it read back under its own bytes.
    const unsigned entryLevel = level == 0 && !ValidUtf8(stored) ? 1 : level;
    if (!LhaNameFits(stored, entryLevel)) throw ECompLHAInvalidHeader("Name too long for an LHA header: " + stored);

    FileStream src;
    if (!src.OpenRead(source)) {
      if (ExceptionOnFileError) throw EInOutError("Cannot open file " + source);
      ++i;
      continue;
    }
    list[i] = stored;
    LhaHeaderRecord header;
    header.time = static_cast<uint16_t>(dateTime);
    header.date = static_cast<uint16_t>(static_cast<uint32_t>(dateTime) >> 16);
    header.attribute = static_cast<uint8_t>((0x20 | ((st.st_mode & S_IWUSR) ? 0 : 0x01)) & 0x7F);
    header.level = static_cast<uint8_t>(entryLevel);
    CompressEntry(out, src, static_cast<uint64_t>(st.st_size), method, header, stored);
    ProcessedFiles.push_back(stored);
    if (OnAfterProcessed) OnAfterProcessed(source, stored, dateTime, TCompLHAProcessMode::pmCompress);
    if (kept != i) list[kept] = std::move(list[i]);
    ++kept;
    ++i;
  }
}

void TCompLHA::CompressEntry(FileStream& archive, FileStream& source, uint64_t size, TCompLHAMethod method,
                             LhaHeaderRecord header, const std::string& name) {
  // Run-length data is only ever read; adding with that method stores the file instead.
  if (method == TCompLHAMethod::coTCR) method = TCompLHAMethod::colh0;
  header.method = MethodId(method);
  header.originalSize = size;
  header.packedSize = 0;
  if (!Password.empty()) header.level |= 0x80;
  const uint64_t start = archive.Position();
  const std::vector<uint8_t> placeholder = EncodeLhaHeader(header, 0, name);
  archive.Write(placeholder.data(), placeholder.size());
  const uint64_t dataStart = archive.Position();

  const auto t0 = std::chrono::steady_clock::now();
  const LzhCodecRun run = CodecRun();
  uint16_t crc = 0;
  uint64_t packed;
  LhaFileOutput archiveOutput(archive);
  try {
    packed = LzhStreamCodec(run, archiveOutput, source, LzhDirection::Compress, crc, method, size, size);
  } catch (const EUnableToCompress&) {
    archive.Seek(dataStart);
    source.Seek(0);
    header.method = MethodId(TCompLHAMethod::colh0);
    packed = LzhStreamCodec(run, archiveOutput, source, LzhDirection::Compress, crc, TCompLHAMethod::colh0, size, size);
  }
  LastDuration = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
  // The header promises `size` bytes: a source that shrank or grew while it was read (or a
  // file whose size says nothing, as under /proc) would be stored corrupt or cut.
  uint8_t beyond;
  struct stat now;
  if (source.Position() != size || source.Read(&beyond, 1) != 0 || ::fstat(source.Descriptor(), &now) != 0 ||
      static_cast<uint64_t>(now.st_size) != size ||
      (packed != size && header.method == MethodId(TCompLHAMethod::colh0)))
    throw EInOutError("The file changed while it was read: " + name);
  header.packedSize = packed;
  const std::vector<uint8_t> final = EncodeLhaHeader(header, crc, name);
  archive.Seek(start);
  archive.Write(final.data(), final.size());
  archive.Seek(dataStart + packed);
  LastRatio = PercentOf(packed, size);
}

void TCompLHA::CopyEntries(FileStream& out, const std::string& oldArchive, bool deleteMode,
                           const std::vector<std::string>& list, const std::set<std::string>& sources) {
  FileStream in;
  if (!in.OpenRead(oldArchive)) throw EInOutError("Cannot open file " + oldArchive);
  if (IsTCompressArchive(in)) throw ECompLHAInvalidHeader(lha_text::kCannotAlterTCompress);
  IsTCompress = false;
  if (in.Size() <= 22) return;
  fileInformationIndex_ = -1;
  bool keepRest = false;
  const LhaReplacedNames replaced(deleteMode ? std::vector<std::string>() : list,
                                  deleteMode ? std::set<std::string>() : StoredNamesOf(oldArchive), &sources);
  LhaHeaderRecord h;
  uint16_t crc;
  std::string name;
  while (ReadLhaHeader(in, h, crc, name)) {
    ++fileInformationIndex_;
    const uint64_t dataPos = in.Position();
    bool keep = keepRest || (deleteMode ? !InFileList(list, name) : !replaced.Replaces(name));
    if (!keep && deleteMode) {
      std::string answer = name;
      const int32_t dateTime = static_cast<int32_t>(h.DateTime());
      if (OnCheckFile) OnCheckFile(name, answer, dateTime, TCompLHAProcessMode::pmDelete);
      ConfirmFile(name, answer, TCompLHAProcessMode::pmDelete);
      if (answer.empty()) {
        keep = true;
      } else if (answer == "*") {
        keep = keepRest = true;
      } else {
        ProcessedFiles.push_back(name);
        if (OnAfterProcessed) OnAfterProcessed(name, name, dateTime, TCompLHAProcessMode::pmDelete);
      }
    }
    if (keep) {
      const std::vector<uint8_t> header = EncodeLhaHeader(h, crc, name);
      out.Write(header.data(), header.size());
      CopyBytes(in, out, h.packedSize);
    } else {
      // Data running past the end is a cut archive, whether the entry is kept or dropped:
      // skipping it would pass a cut archive off as a whole one.
      if (dataPos + h.packedSize > in.Size()) throw EInOutError("Unexpected end of archive");
      in.Seek(dataPos + h.packedSize);
    }
  }
}

void TCompLHA::DeleteFromArchive(const std::string& archive, std::vector<std::string>& list) {
  struct stat st;
  if (::stat(archive.c_str(), &st) != 0) throw EInOutError("Cannot open file " + archive);
  RefuseReadOnly(archive, true);
  PendingStream out;
  if (!out.Create(FolderOf(archive), st.st_mode & 0777, true))
    throw EWriteError("Cannot create a temporary archive beside " + archive);
  CopyEntries(out, archive, true, list);
  WriteEndMark(out);
  out.TruncateHere();
  if (ProcessedFiles.empty()) return;  // nothing deleted: the archive stays as it is
  FileStamp stamp = ArchiveStamp ? *ArchiveStamp : StampOfStat(st);
  Publish(out, archive, stamp);
  if (ArchiveStamp) ArchiveStamp = stamp;
}

}  // namespace engine
