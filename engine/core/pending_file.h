#pragma once
// A new file written in a folder under no name until it is complete, then given its name in
// one step: a name shows either what it showed before or the whole new file, and a file that
// is dropped (or destroyed unpublished) leaves nothing behind.
//
// Where the file system has anonymous files (O_TMPFILE) the bytes go to one and Publish links
// it to a free name; an existing name is replaced by linking to a temporary name and renaming
// that over it. Elsewhere the file is a ".parcelon-tmp-XXXXXXXX" beside the target from the
// start, renamed into place; it carries this process's id (".parcelon-tmp-PID-XXXXXXXX"), so that
// a job's sweep can remove one whose maker was killed. Renaming replaces a link at the name, never what it points at.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/file_stamp.h"

namespace engine {

class FolderHandle;

// Prefix of the temporary names; nothing else the engine writes starts with it.
inline constexpr std::string_view kSinkTempPrefix = ".parcelon-tmp-";

class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile() { Drop(); }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // Moving hands the unpublished file on (to the thread that publishes it).
  PendingFile(PendingFile&& other) noexcept { *this = std::move(other); }
  PendingFile& operator=(PendingFile&& other) noexcept;

  // Opens a new file for writing in `folder`, created with `mode` (the umask applies), so it is
  // never wider than that from its first byte. False, errno set, when it cannot be created.
  bool Create(std::shared_ptr<const FolderHandle> folder, mode_t mode = 0666);
  // The same in the folder at `path` ("" for the current one); with `exact` the file has exactly
  // the bits `mode` (the umask's cut given back before any byte is written).
  bool CreateIn(const std::string& path, mode_t mode, bool exact);
  int Fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // The permission bits the new file got (0666 under the umask), when known: not where the
  // folder's default ACL decides them.
  std::optional<mode_t> CreatedMode() const { return createdMode_; }
  // Closes the file and gives it `name` in its folder. 0, or the errno of what failed; the
  // file is then dropped.
  int Publish(const std::string& name);
  // Closes the file and gives it `name` only while the name shows `stamp` (an archive's result:
  // see PublishNamed): a missing stamp takes a free name and never replaces anything; an existing
  // one is exchanged with the new file and dropped. On success `stamp` becomes the new file's.
  // 0, EEXIST or EBUSY when the name showed another file (it stays), or the errno of what failed.
  int PublishOver(const std::string& name, FileStamp& stamp);
  // Closes the file and gives it a free temporary name in its folder, which `name` receives;
  // the file is the caller's from then on. 0, or the errno of what failed (the file is dropped).
  int PublishAside(std::string& name);
  // Closes and forgets the file.
  void Drop();

 private:
  int LinkAs(const char* name);
  int LinkAside();
  int CopyToNamed();
  int NameAside(int err);
  int fd_ = -1;
  std::shared_ptr<const FolderHandle> dir_;
  std::string temp_;  // the visible temporary name, when there is one
  std::optional<mode_t> createdMode_;
  mode_t mode_ = 0666;
};

// Which kind of file Create makes; tests force the fallbacks that other file systems and
// kernels take. Anonymous: anonymous where possible. Named: always a named temporary.
// UnlinkableAnonymous: anonymous, as if no way to link it existed (its bytes are copied to a
// named temporary at Publish).
enum class PendingFileKind { Anonymous, Named, UnlinkableAnonymous };
void SetPendingFileKindForTest(PendingFileKind kind);

}  // namespace engine
