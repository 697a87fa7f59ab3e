#include "engine/formats/bh/temp_file_stream.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/core/file_errors.h"
#include "engine/messages.h"

namespace engine {

std::string TTempFileStream::SystemTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

TTempFileStream::TTempFileStream(const std::string& folder, bool scratch) {
  std::string dir = folder.empty() ? SystemTempFolder() : folder;
  if (dir.back() != '/') dir += '/';
  if (scratch) {
    const int fd = ::open(dir.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (!AdoptDescriptor(fd)) throw EInOutError(MessageText(msg::OpenError));
      return;
    }
    // Not offered here: a named file, removed with the stream.
  }
  std::string name = dir + "BHXXXXXX";
  // mkstemp makes the unique name and the empty file in one step (mode 0600).
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw EInOutError(MessageText(msg::OpenError));
  if (!AdoptDescriptor(fd)) {
    ::unlink(name.c_str());
    throw EInOutError(MessageText(msg::OpenError));
  }
  path_ = name;
}

TTempFileStream::~TTempFileStream() {
  Discard();
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace engine
