#pragma once
// A writer's new archive, written through a FileStream into a PendingFile: the file has no name
// while it is written (where the file system allows), so a run that ends in any way, killed
// too, leaves nothing of it, and it is created with the permission bits it keeps, so it is
// never readable by more users than the archive it replaces. It takes the archive's name in one
// step once complete.
#include <sys/types.h>

#include <string>

#include "engine/core/file_stream.h"
#include "engine/core/pending_file.h"

namespace engine {

class PendingStream : public FileStream {
 public:
  PendingStream() = default;
  ~PendingStream() { Drop(); }

  // A new file in `folder` (a path, "" for the current folder) with the permission bits `mode`:
  // exactly those with `exact` (the archive it replaces keeps its mode), else as the umask
  // leaves them. False, errno set, when it cannot be made.
  bool Create(const std::string& folder, mode_t mode, bool exact);
  // Flushes (EWriteError when the data did not reach the file) and puts the file in place of
  // `target`, a path in any folder, only while the target shows `stamp` (PendingFile::PublishOver;
  // `stamp` then becomes the new file's). False, errno set (EEXIST or EBUSY: the target showed
  // another file), when that failed; the file is then gone and the target as it was.
  bool Publish(const std::string& target, FileStamp& stamp);
  // Closes and forgets the file.
  void Drop();

 private:
  PendingFile file_;
  std::string folder_;  // as given to Create, ending in "/" unless empty
};

}  // namespace engine
