// The LHA writer's expand and verify runs.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>

#include "engine/core/dos_time.h"
#include "engine/core/safe_path.h"
#include "engine/formats/lha/comp_lha.h"
#include "engine/formats/lha/lha_archive_files.h"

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

void SetFileTime(const std::string& path, uint32_t dosDateTime) {
  int64_t t = DosDateTimeToUnix(dosDateTime);
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(t);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

mode_t ModeFromAttribute(uint8_t attribute) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return ((attribute & 0x01) ? 0444 : 0666) & ~mask;
}

}  // namespace

void TCompLHA::RunExpand(bool verify) {
  ProcessedFiles.clear();
  const bool saved = VerifyMode;
  VerifyMode = verify;
  try {
    LhaFileStream in;
    if (!in.OpenRead(ArchiveName)) throw EInOutError("Cannot open file " + ArchiveName);
    ExpandEntries(in, FilesToProcess.empty() ? nullptr : &FilesToProcess);
  } catch (...) {
    VerifyMode = saved;
    throw;
  }
  VerifyMode = saved;
}

void TCompLHA::ExpandEntries(LhaFileStream& archive, std::vector<std::string>* list) {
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
      // The output stays under the target folder whatever the stored name says.
      const std::string relative = ConfineStoredName(name);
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
      const std::string folder = FolderOf(target);
      if (MakeDirectories && !folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) throw EInOutError("Cannot create folder " + folder);
      }
      // Every output goes to a new temporary file first, renamed over the target when complete,
      // so a failed entry never leaves a partial file or truncates an existing one.
      struct stat st;
      const bool targetExists = ::stat(target.c_str(), &st) == 0;
      if (!VerifyMode && targetExists) {
        int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
          if (ExceptionOnFileError) throw EInOutError("Cannot open file " + target);
          archive.Seek(next);
          continue;
        }
        ::close(fd);
      }
      // Verifying keeps nothing, so its scratch file goes to the temporary folder: the target's
      // folder need not exist or be writable.
      const std::string tempFolder =
          VerifyMode ? WithSlash(std::filesystem::temp_directory_path().string()) : folder;
      LhaFileStream output;
      const std::string temp = CreateUniqueFile(output, tempFolder, "LHA", ".tmp", 0600);
      if (temp.empty()) {
        if (ExceptionOnFileError) throw EInOutError("Cannot create a file in " + (tempFolder.empty() ? "." : tempFolder));
        archive.Seek(next);
        continue;
      }
      try {
        if (CheckSpaceBeforeExpand && FreeSpaceFor(target) < h.originalSize)
          throw ECompLHAInsufficientDiskSpace(lha_text::kNotEnoughSpace + target);
        const TCompLHAMethod method = MethodIndex(h.method);
        ExpandStream(output, archive, h, method, crc);
        output.Close();
      } catch (const ECompLHAOperationAborted&) {
        output.Discard();
        ::unlink(temp.c_str());
        break;
      } catch (...) {
        output.Discard();
        ::unlink(temp.c_str());
        throw;
      }
      SetFileTime(temp, h.DateTime());
      if (VerifyMode) {
        ::unlink(temp.c_str());
      } else {
        ::chmod(temp.c_str(), ModeFromAttribute(h.attribute));
        if (!ReplaceByRename(target, temp)) {
          ::unlink(temp.c_str());
          throw ECompLHACouldNotRenameFile("Could not replace " + target + " with " + temp);
        }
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

void TCompLHA::ExpandStream(LhaFileStream& output, LhaFileStream& archive, const LhaHeaderRecord& header,
                            TCompLHAMethod method, uint16_t storedCrc) {
  if (header.Scrambled() && Password.empty()) throw EcompLHAEncrypted(lha_text::kPasswordRequired);
  LzhCodecRun run = CodecRun();
  run.scrambledInput = header.Scrambled();
  run.tcompressSum = IsTCompress;
  uint16_t check = 0;
  const auto t0 = std::chrono::steady_clock::now();
  try {
    LzhStreamCodec(run, output, archive, LzhDirection::Expand, check, method, header.originalSize,
                   header.packedSize);
  } catch (const ELZHBadDecodeTable&) {
    if (header.Scrambled()) throw EcompLHAEncrypted(lha_text::kWrongPassword);
    throw;
  }
  LastDuration = static_cast<int32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
  if (IsTCompress && method == TCompLHAMethod::colh0) return;
  if (check != storedCrc) {
    if (header.Scrambled()) throw EcompLHAEncrypted(lha_text::kWrongPassword);
    throw ECompLHABadCRC(lha_text::kBadCrc);
  }
}

}  // namespace engine
