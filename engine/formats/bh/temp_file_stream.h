#pragma once
#include <string>

#include "engine/core/file_stream.h"

namespace engine {

// A new, empty temporary file with the prefix "BH", open for writing and reading. The BH writer
// builds a run's new entries in one (the new archive itself is a PendingStream beside the old
// one, with no name until it is complete). The file is removed when the stream is
// destroyed unless Keep was called (the image that was renamed over the archive), so no run
// leaves one behind, whether it ends normally, by a failure or by a cancel.
class TTempFileStream : public FileStream {
 public:
  // In `folder` (with or without a trailing "/"), or in the system's temporary folder when it
  // is empty. Raises EInOutError with "Error opening file" when no file can be made. A scratch
  // file (never renamed) is anonymous where the file system allows, so that nothing of it
  // outlives the process however it ends; FileName() is then empty.
  explicit TTempFileStream(const std::string& folder = {}, bool scratch = false);
  ~TTempFileStream();
  TTempFileStream(const TTempFileStream&) = delete;
  TTempFileStream& operator=(const TTempFileStream&) = delete;

  const std::string& FileName() const { return path_; }
  // The file now lives on under another name (it was renamed): nothing is removed any more.
  void Keep() { path_.clear(); }

  // $TMPDIR when set, else /tmp; always ends in "/".
  static std::string SystemTempFolder();

 private:
  std::string path_;
};

}  // namespace engine
