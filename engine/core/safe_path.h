#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Turns a name stored in an archive into a relative path that cannot leave the folder it is
// joined to: "\" and "/" both separate, a drive prefix ("C:") and leading separators go,
// ".", ".." and empty parts are dropped. The result uses "/" and may be empty, which callers
// treat as an entry that cannot be written.
std::string ConfineStoredName(std::string_view stored);
// The same into `out` (its capacity reused: called for every entry of a run).
void ConfineStoredNameInto(std::string& out, std::string_view stored);

// A folder below an extraction target, opened one component at a time: the target itself is
// taken as the user named it, but no component below it is ever followed as a symbolic link,
// so an archive (or a link already in the target) cannot steer output elsewhere. Every
// extractor creates its folders and output files through this.
// An open folder descriptor, closed when its last holder lets go: a sink keeps the folder of
// its pending file this way while the extractor moves on, with no descriptor copied.
class FolderHandle {
 public:
  explicit FolderHandle(int fd) : fd_(fd) {}
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  int Fd() const { return fd_; }
  // True when the folder has a default ACL, which then sets new files' modes instead of the
  // umask. Asked once (from whichever thread asks first).
  bool HasDefaultAcl() const;

 private:
  int fd_;
  mutable std::atomic<int> defaultAcl_{-1};  // not asked yet
};

class OutputFolder {
 public:
  OutputFolder() = default;
  ~OutputFolder() { Close(); }
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Opens root (absolute; made with its parents when missing and `create` is set) and then
  // each "/"-separated component of `below`, creating missing ones (mode 0777 & ~umask) when
  // `create` is set. False, with errno set, when a component is
  // a link, not a folder, or cannot be made. Reopening under the same root starts from the
  // deepest folder the two share, which stays open from the last time.
  bool Open(const std::string& root, std::string_view below, bool create);
  void Close();
  int Fd() const { return handle_ ? handle_->Fd() : -1; }
  bool IsOpen() const { return handle_ != nullptr; }
  // The open folder, shared: it stays open while the result is held, also after Close.
  std::shared_ptr<const FolderHandle> Share() const { return handle_; }
  // What Open was given, so a caller can keep the folder open for the next entry.
  const std::string& Root() const { return root_; }
  const std::string& Below() const { return below_; }

 private:
  std::shared_ptr<const FolderHandle> handle_;
  std::string root_, below_;
  // The root and the folders below it that led to handle_, each still open.
  std::vector<std::shared_ptr<const FolderHandle>> chain_;
  std::vector<std::string> parts_;
};

// Splits `path` below `root` (root ends in "/"): `folder` gets the folders between them,
// `name` the last component. False when path is not below root or names no file.
bool SplitBelowRoot(std::string_view root, std::string_view path, std::string& folder, std::string& name);

}  // namespace engine
