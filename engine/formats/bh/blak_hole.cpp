// The BH writer: properties, the run and the archive around the entries (stub, old entries,
// trailer, replacing the archive). Searching and writing entries: blak_hole_add.cpp.
#include "engine/formats/bh/blak_hole.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <unordered_set>

#include "engine/core/entry_sink.h"
#include "engine/core/file_errors.h"
#include "engine/core/shared_routines.h"
#include "engine/core/stored_name.h"
#include "engine/formats/bh/blak_hole_run.h"

namespace engine {

namespace {


std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// The permission bits a new file gets from this process.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

namespace bh_writer {

std::string CurrentFolder() {
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  return AddBackslash(ec ? std::string("/") : cwd.string());
}

std::string NormalFolder(const std::string& folder, const std::string& base) {
  std::filesystem::path p(folder);
  if (p.is_relative()) p = std::filesystem::path(base) / p;
  return AddBackslash(p.lexically_normal().string());
}

}  // namespace bh_writer

using bh_writer::CurrentFolder;
using bh_writer::NormalFolder;

TBlakHole::TBlakHole() { Cancel = false; }

TBlakHole::~TBlakHole() { WipeSecret(Password); }

// ---- properties ----

void TBlakHole::SetArchiveFile(const std::string& Value) {
  std::string v = ConvertSlashes(Value);
  ArchiveStart = 1;
  EntryCount = 0;
  ArcType = TArcType::NA;
  if (v.empty()) {
    ArchiveFile.clear();
    return;
  }
  const std::string folder = ExtractFilePath(v);
  if (!folder.empty() && !IsFolder(folder)) {
    ArchiveFile.clear();
    RaiseArchiveError(v, msg::InvalidDirectory);
  }
  struct stat st;
  if (::stat(v.c_str(), &st) == 0) {
    // The system's refusals by attribute: a folder, and a file we may not change.
    if (S_ISDIR(st.st_mode) || ::access(v.c_str(), W_OK) != 0) {
      ArchiveFile.clear();
      ReportArchiveWarning(v, "0", S_ISDIR(st.st_mode) ? msg::IsDirectory : msg::ReadOnly);
      return;
    }
    ArchiveFile = v;
    DetectArcType();
    if (ArcType != TArcType::BH && ArcType != TArcType::BHExe) {
      ArchiveFile.clear();
      ArcType = TArcType::NA;
      ArchiveStart = 1;
      if (OnMessageDialog) OnMessageDialog("NOT a BlakHole archive");
    }
    return;
  }
  if (v.back() != '/' && ExtractFileName(v).find('.') == std::string::npos) v += "." + GetDefaultExt();
  ArchiveFile = v;
}

std::string TBlakHole::GetDefaultExt() {
  if (defaultExt_.empty()) defaultExt_ = "BH";
  return defaultExt_;
}

void TBlakHole::SetDefaultExt(const std::string& Value) {
  std::string e = Trim(Value);
  const size_t dot = e.find('.');
  if (dot != std::string::npos) e = e.substr(dot + 1);
  if (e.size() > 3) e.resize(3);
  defaultExt_ = e.empty() ? "BH" : e;
  if (!ArchiveFile.empty()) SetArchiveFile(ArchiveFile);
}

std::string TBlakHole::GetDefaultDir() {
  if (defaultDir_.empty()) defaultDir_ = CurrentFolder();
  return defaultDir_;
}

void TBlakHole::SetDefaultDir(const std::string& Value) {
  const std::string d = ConvertSlashes(Trim(Value));
  // A relative folder is fixed now, against the folder current at this moment.
  defaultDir_ = !d.empty() && IsFolder(d) ? NormalFolder(d, CurrentFolder()) : CurrentFolder();
}

void TBlakHole::SetFileSpec(const std::vector<std::string>& Value) {
  FileSpec.clear();
  for (const std::string& line : Value)
    if (!Trim(line).empty()) FileSpec.push_back(ExtractFileName(ConvertSlashes(line)));
}

void TBlakHole::SetExcludeSpec(const std::vector<std::string>& Value) {
  ExcludeSpec.clear();
  for (const std::string& line : Value)
    if (!Trim(line).empty()) ExcludeSpec.push_back(ConvertSlashes(line));
}

void TBlakHole::DoProgress(uint8_t percent) {
  if (OnProgress) OnProgress(this, FileName, percent);
}

std::string TBlakHole::FolderOfLine(const std::string& line) {
  const std::string folder = ExtractFilePath(ConvertSlashes(line));
  if (folder.empty()) return GetDefaultDir();
  const std::string full = NormalFolder(folder, CurrentFolder());
  return IsFolder(full) ? full : std::string();
}

// ---- the run ----

void TBlakHole::ProcessArchive() {
  if (Trim(ArchiveFile).empty()) return;
  struct stat st;
  const bool exists = ::stat(ArchiveFile.c_str(), &st) == 0;
  if (!exists && Switch == TSwitch::swDelete) {
    ReportArchiveWarning(ArchiveFile, "0", msg::NothingToDo);
    return;
  }
  if (exists) {
    // The archive may have changed since it was named: one its user may not write is never
    // replaced (the rename would be allowed by the folder), and only a BH archive is rewritten.
    if (::access(ArchiveFile.c_str(), W_OK) != 0) {
      ReportArchiveWarning(ArchiveFile, "0", msg::ReadOnly);
      return;
    }
    DetectArcType();
    if (ArcType != TArcType::BH && ArcType != TArcType::BHExe) {
      ReportArchiveWarning(ArchiveFile, "0", msg::InvalidArchive);
      return;
    }
  } else {
    ArchiveStart = 1;
  }

  EngineRunGuard guard;
  Run run;
  run.archiveExisted = exists;
  run.archiveMode = exists ? (st.st_mode & 07777) : NewArchiveMode ? *NewArchiveMode & 0777 : NewFileMode();
  run.stamp = ArchiveStamp ? *ArchiveStamp : exists ? StampOfStat(st) : FileStamp{};
  try {
    const std::string folder = ExtractFilePath(ArchiveFile);
    // The new archive has no name until it is complete, and the old one's mode from the start.
    run.image = std::make_unique<PendingStream>();
    if (!run.image->Create(folder.empty() ? "./" : folder, run.archiveMode, true)) throw EInOutError(ArchiveFile);
    if (Switch != TSwitch::swDelete) run.newEntries = std::make_unique<TTempFileStream>(std::string(), true);
    if (exists && !Input.Open(ArchiveFile)) throw EInOutError(ArchiveFile);
  } catch (const std::exception&) {
    run.image.reset();
    run.newEntries.reset();
    ReportArchiveWarning(ArchiveFile, "0", msg::StreamError);
    return;
  }
  run.NoteOwnFiles(ArchiveFile);
  Cancel = false;
  EntryCount = 0;
  if (OnActivate) OnActivate(this);
  try {
    RunSwitch(run);
  } catch (const E_RAISE&) {
    // Reported through OnError where it was raised.
  } catch (const EWriteError&) {
    ReportArchiveWarning(ArchiveFile, "0", msg::WriteError);
  } catch (const EInOutError&) {
    ReportArchiveWarning(ArchiveFile, "0", msg::ReadError);
  } catch (const std::bad_alloc&) {
    ReportArchiveWarning(FileName, "0", msg::TooManyNestedDirs);
  } catch (...) {
    // An owner's handler failed: the run ends with the archive as it was.
  }
  Input.Close();
  run.image.reset();  // drops the image unless it became the archive
  run.newEntries.reset();
  if (OnDeactivate) OnDeactivate(this);
}

void TBlakHole::RunSwitch(Run& run) {
  if (run.archiveExisted) ScanOldArchive(run);
  if (ArchiveStart > 1) run.CopyFromOld(Input, 0, static_cast<uint64_t>(ArchiveStart - 1), *run.image);

  for (const std::string& raw : FileSpec) {
    const std::string line = Trim(raw);
    if (line.empty()) continue;
    if (Switch == TSwitch::swDelete) {
      DeleteMatching(run);
      break;
    }
    const std::string folder = FolderOfLine(line);
    if (folder.empty()) RaiseArchiveError(line, msg::InvalidDirectory);
    const bool recurse = RecurseDirs && folder == GetDefaultDir();
    const std::string spec = ExtractFileName(ConvertSlashes(line));
    // A line naming an existing file is that file's name exactly, not a mask: names may hold
    // "*" and "?", and names that differ in case are other files.
    struct stat file;
    const bool exact = ::stat((folder + spec).c_str(), &file) == 0 && S_ISREG(file.st_mode);
    AddMatchingFiles(run, folder, spec, recurse, exact);
  }

  bool changed;
  if (Switch == TSwitch::swDelete) {
    changed = run.dropped > 0;
  } else {
    changed = !run.written.empty();
    if (changed && run.archiveExisted) CopyOldEntries(run);
    // The new entries follow the surviving old ones.
    run.newEntries->Seek(0);
    run.CopyStream(*run.newEntries, run.newEntries->Size(), *run.image);
  }
  if (EntryCount < 1) {
    ReportArchiveWarning(ArchiveFile, "0", msg::NothingToDo);
    return;
  }
  // Files already in the archive and nothing else: the archive stays exactly as it is.
  if (run.archiveExisted && !changed) return;
  if (CancelRequested()) throw E_RAISE(msg::UserAborted);
  Commit(run);
  if (Switch == TSwitch::swMove && !Cancel) run.DeleteMovedFiles(*this);
}

void TBlakHole::ScanOldArchive(Run& run) {
  const int64_t first = ArchiveStart - 1;
  int64_t pos = first;
  for (;;) {
    OldEntry e;
    const BhRead r = ReadBhHeader(Input, pos, e.header);
    if (r == BhRead::NotHeader) {
      // Rewriting an archive whose walk ended early would drop the entries it passed over.
      const BhEnd end = CheckBhEnd(Input, first, pos);
      if (end == BhEnd::Trailer) break;
      RaiseArchiveError(ArchiveFile, end == BhEnd::Cut ? msg::ReadError : msg::BadFileHeader);
    }
    if (r == BhRead::Invalid) {
      pos += static_cast<int64_t>(kBhHeaderSize);
      continue;
    }
    if (r == BhRead::NameCut) RaiseArchiveError(ArchiveFile, msg::ReadError);
    e.pos = pos;
    run.AddOld(e);
    pos += static_cast<int64_t>(e.header.NextOffset());
  }
}

void TBlakHole::CopyEntry(Run& run, const OldEntry& e) {
  // Entries that lie one behind the other are copied as one run of bytes.
  const uint64_t n = e.header.NextOffset();
  if (run.pendingCopy > 0 && run.pendingFrom + static_cast<int64_t>(run.pendingCopy) == e.pos) {
    run.pendingCopy += n;
    return;
  }
  FlushCopy(run);
  run.pendingFrom = e.pos;
  run.pendingCopy = n;
}

void TBlakHole::FlushCopy(Run& run) {
  if (run.pendingCopy == 0) return;
  run.CopyFromOld(Input, run.pendingFrom, run.pendingCopy, *run.image);
  run.pendingCopy = 0;
}

void TBlakHole::CopyOldEntries(Run& run) {
  // An old entry gives way to a new one of the same name and date-time.
  for (const OldEntry& e : run.old) {
    bool replaced = false;
    for (size_t i : Run::Named(run.writtenByName, e.header.name))
      if (run.written[i].dosDateTime == e.header.dosDateTime && (!ExactNames || run.written[i].name == e.header.name))
        replaced = true;
    if (!replaced) CopyEntry(run, e);
  }
  FlushCopy(run);
}

void TBlakHole::DeleteMatching(Run& run) {
  // Stored names are looked up, masks matched one by one.
  std::unordered_set<std::string> names;
  std::vector<std::string> masks;
  for (const std::string& line : FileSpec) {
    if (ExactNames) names.insert(ConvertSlashes(line));
    else if (!Trim(line).empty()) masks.push_back(Trim(line));
  }
  for (const OldEntry& e : run.old) {
    // An entry is named by its stored bytes or by the name it is listed and extracted under.
    const std::string shown = StoredNameOutput(e.header.name, NameCodePage::Cp437);
    bool drop = ExactNames && (names.count(ConvertSlashes(e.header.name)) != 0 || names.count(ConvertSlashes(shown)) != 0);
    for (const std::string& mask : masks)
      if (!drop && (MatchFileSpec(e.header.name, mask) || MatchFileSpec(shown, mask))) drop = true;
    for (const std::string& mask : ExcludeSpec)
      if (drop && MatchFileSpec(e.header.name, mask)) drop = false;
    if (drop) {
      ++run.dropped;
      continue;
    }
    CopyEntry(run, e);
    ++EntryCount;
  }
  FlushCopy(run);
}

void TBlakHole::Commit(Run& run) {
  PendingStream& image = *run.image;
  const uint64_t archivePart = image.Position() + kBhTrailerSize - static_cast<uint64_t>(ArchiveStart - 1);
  if (archivePart >= kFourGiB) RaiseArchiveError(ArchiveFile, msg::WriteError);
  uint8_t trailer[kBhTrailerSize];
  Put32(trailer, static_cast<uint32_t>(archivePart));
  try {
    image.Write(trailer, sizeof trailer);
    Input.Close();
    if (!image.Publish(ArchiveFile, run.stamp)) RaiseArchiveError(ArchiveFile, msg::WriteError);
    if (ArchiveStamp) ArchiveStamp = run.stamp;
  } catch (const EWriteError&) {
    RaiseArchiveError(ArchiveFile, msg::WriteError);
  }
}

}  // namespace engine
