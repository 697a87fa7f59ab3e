// The LHA writer's expand and verify runs.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>

#include "engine/core/dos_time.h"
#include "engine/core/entry_sink.h"
#include "engine/core/events.h"
#include "engine/core/safe_path.h"
#include "engine/core/stored_name.h"
#include "engine/formats/lha/comp_lha.h"
#include "engine/formats/lha/lha_header.h"
#include "engine/core/replace_file.h"

namespace engine {

namespace {

// Free bytes where `path` will be written, plus what an existing file there already takes.
uint64_t FreeSpaceFor(const std::string& path) {
  std::string folder = FolderOf(path);
  struct statvfs vfs;
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &vfs) != 0) return INT64_MAX;
  uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) free += static_cast<uint64_t>(st.st_size);
  return free;
}

mode_t ModeFromAttribute(uint8_t attribute) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return ((attribute & 0x01) ? 0444 : 0666) & ~mask;
}

}  // namespace

bool TCompLHA::OpenSink(EntrySink& sink, OutputFolder& out, const std::string& target) {
  if (VerifyMode) {
    sink.OpenDiscard();
    return true;
  }
  // Below the target folder no component is followed as a link; a target the owner moved
  // elsewhere is written where the owner said.
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string root = fs::absolute(targetPath_.empty() ? fs::path(".") : fs::path(targetPath_), ec).string();
  if (ec) return false;
  if (root.back() != '/') root += '/';
  const std::string absoluteTarget = fs::absolute(target, ec).string();
  std::string folder, name;
  if (ec) return false;
  if (!SplitBelowRoot(root, absoluteTarget, folder, name)) {
    root = FolderOf(absoluteTarget);
    folder.clear();
    name = absoluteTarget.substr(root.size());
  }
  return out.Open(root, folder, MakeDirectories) && sink.OpenFile(out, name);
}

void TCompLHA::RunExpand(bool verify) {
  ProcessedFiles.clear();
  const bool saved = VerifyMode;
  VerifyMode = verify;
  try {
    FileStream in;
    if (!in.OpenRead(ArchiveName)) throw EInOutError("Cannot open file " + ArchiveName);
    ExpandEntries(in, FilesToProcess.empty() ? nullptr : &FilesToProcess);
  } catch (...) {
    VerifyMode = saved;
    throw;
  }
  VerifyMode = saved;
}

void TCompLHA::ExpandEntries(FileStream& archive, std::vector<std::string>* list) {
  Cancel = false;
  IsTCompress = IsTCompressArchive(archive);
  fileInformationIndex_ = -1;
  std::vector<std::string> handled;
  try {
    LhaHeaderRecord h;
    uint16_t crc;
    std::string name;
    while (ReadEntryHeader(archive, h, crc, name)) {
      ++fileInformationIndex_;
      const uint64_t next = archive.Position() + h.packedSize;
      const int32_t dateTime = static_cast<int32_t>(h.DateTime());
      if (list && !InFileList(*list, name)) {
        archive.Seek(next);
        continue;
      }
      // The output stays under the target folder whatever the stored name says, and is named
      // as every extractor names it.
      const std::string relative =
          ConfineStoredName(StoredNameOutput(name, LhaNamePage(static_cast<int>(h.Level()), h.osId.value_or(0))));
      if (relative.empty() || relative.back() == '/') {
        archive.Seek(next);
        continue;
      }
      std::string target = targetPath_ + relative;
      if (OnCheckFile) OnCheckFile(name, target, dateTime, TCompLHAProcessMode::pmExpand);
      ConfirmFile(name, target, TCompLHAProcessMode::pmExpand);
      if (target.empty()) {
        archive.Seek(next);
        continue;
      }
      if (target == "*") break;
      // Every output goes through the engine's checked sink: a pending file that takes the
      // target's name only when complete, so a failed entry never leaves a partial file or truncates an
      // existing one. Verifying keeps nothing and writes nothing.
      if (!VerifyMode && ::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
        if (ExceptionOnFileError) throw EInOutError("Cannot open file " + target);
        archive.Seek(next);
        continue;
      }
      OutputFolder outputFolder;  // held open until the sink has committed
      EntrySink sink;
      if (!OpenSink(sink, outputFolder, target)) {
        if (ExceptionOnFileError) throw EInOutError("Cannot create a file for " + target);
        archive.Seek(next);
        continue;
      }
      try {
        if (!VerifyMode && CheckSpaceBeforeExpand && FreeSpaceFor(target) < h.originalSize)
          throw ECompLHAInsufficientDiskSpace(lha_text::kNotEnoughSpace + target);
        ExpandStream(sink, archive, h, MethodIndex(h.method), crc);
      } catch (const ECompLHAOperationAborted&) {
        break;  // the sink drops its file
      } catch (const E_RAISE& e) {
        throw EWriteError(MessageText(e.Code) + ": " + target);
      }
      if (!VerifyMode) {
        const mode_t mode = ModeFromAttribute(h.attribute);
        if (int err = sink.Commit(DosDateTimeToUnix(h.DateTime()), mode))
          throw ECompLHACouldNotRenameFile("Could not replace " + target + ": " + MessageText(err));
      }
      handled.push_back(target);
      if (OnAfterProcessed) OnAfterProcessed(name, target, dateTime, TCompLHAProcessMode::pmExpand);
      archive.Seek(next);
    }
  } catch (...) {
    ProcessedFiles.insert(ProcessedFiles.end(), handled.begin(), handled.end());
    throw;
  }
  if (list) *list = handled;
  ProcessedFiles.insert(ProcessedFiles.end(), handled.begin(), handled.end());
}

void TCompLHA::ExpandStream(EntryOutput& output, FileStream& archive, const LhaHeaderRecord& header,
                            TCompLHAMethod method, uint16_t storedCrc) {
  if (header.Scrambled() && Password.empty()) throw EcompLHAEncrypted(lha_text::kPasswordRequired);
  LzhCodecRun run = CodecRun();
  run.scrambledInput = header.Scrambled();
  run.tcompressSum = IsTCompress;
  uint16_t check = 0;
  const auto t0 = std::chrono::steady_clock::now();
  uint64_t decoded = 0;
  try {
    decoded = LzhStreamCodec(run, output, archive, LzhDirection::Expand, check, method, header.originalSize,
                             header.packedSize);
  } catch (const ELZHBadDecodeTable&) {
    if (header.Scrambled()) throw EcompLHAEncrypted(lha_text::kWrongPassword);
    throw;
  }
  LastDuration = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
  // The length as well as the check value: data that ends early can still match its CRC.
  const bool lengthMatches = decoded == header.originalSize;
  if (IsTCompress && method == TCompLHAMethod::colh0 && lengthMatches) return;
  if (check != storedCrc || !lengthMatches) {
    if (header.Scrambled()) throw EcompLHAEncrypted(lha_text::kWrongPassword);
    throw ECompLHABadCRC(lha_text::kBadCrc);
  }
}

}  // namespace engine
