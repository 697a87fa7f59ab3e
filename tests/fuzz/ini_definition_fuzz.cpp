// Fuzz target: the INI reader over arbitrary bytes, and the definition reader on top of it.
// Every key the reader lists is found again, a value written reads back as written, and the
// definition reader looks at no more File keys than the file holds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "operations/core/job_definition.h"
#include "platform/core/ini_file.h"

using platform::TIniFile;

namespace {
// The bytes as a regular file of their own, with no name in any folder.
QString AsFile(const uint8_t* data, size_t size, int& fd) {
  fd = ::memfd_create("ini-fuzz", MFD_CLOEXEC);
  if (fd < 0) __builtin_trap();
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) __builtin_trap();
    done += static_cast<size_t>(n);
  }
  char path[48];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return QString::fromLatin1(path);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = -1;
  const QString path = AsFile(data, size, fd);
  {
    TIniFile ini(path);
    if (ini.Refused()) __builtin_trap();
    for (const QString& section : ini.ReadSections()) {
      const QStringList keys = ini.ReadSection(section);
      for (const QString& key : keys)
        if (!ini.ValueExists(section, key)) __builtin_trap();
      if (ini.ReadSectionValues(section).size() != keys.size()) __builtin_trap();
    }
    const int files = DefinitionFileCount(ini);
    if (files < 0 || files > ini.ReadSection("Contents").size()) __builtin_trap();
    const TJobDescription job = ReadDefinition(ini);
    if (job.Paths.size() > static_cast<size_t>(files)) __builtin_trap();

    // Changes are kept in memory (the batch is never saved: the file has no folder to save in).
    ini.BeginUpdate();
    ini.WriteString("Contents", "File" + QString::number(files), "/fuzz/new");
    if (ini.ReadString("Contents", "File" + QString::number(files), "") != "/fuzz/new") __builtin_trap();
    ini.WriteString("Update", "Mode", "2");
    if (ini.ReadInteger("Update", "Mode", 0) != 2) __builtin_trap();
    ini.DeleteKey("Update", "Mode");
    if (ini.ValueExists("Update", "Mode")) __builtin_trap();
  }
  ::close(fd);
  return 0;
}
