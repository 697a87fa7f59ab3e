/*
 * Reads a central header's attributes: Unix mode bits come from the high 16 bits of the external
 * attributes, and only for entries made on a Unix host; otherwise the DOS bits are used.
 */
#include "engine/formats/zip/zip_entry_attributes.h"

#include <sys/stat.h>

#include <ctime>

#include "engine/core/date_time.h"

namespace engine {

namespace {
constexpr uint8_t kHostUnix = 3;

uint32_t UnixModeOf(const ZipCentralHeader& h) {
  return h.HostSystem() == kHostUnix ? h.externalAttributes >> 16 : 0;
}

// The umask can only be read by setting it, so it is set to 0 and then put back.
mode_t CurrentUmask() {
  mode_t m = ::umask(0);
  ::umask(m);
  return m;
}
}  // namespace

bool ZipEntryIsFolderOrLabel(const ZipCentralHeader& h, std::string_view name) {
  if (h.externalAttributes & (kDosFolder | kDosVolumeLabel)) return true;
  if (!name.empty() && (name.back() == '/' || name.back() == '\\')) return true;
  return S_ISDIR(UnixModeOf(h));
}

std::optional<mode_t> ZipEntryMode(const ZipCentralHeader& h) {
  uint32_t unixMode = UnixModeOf(h);
  if (unixMode != 0) {
    if (S_ISLNK(unixMode)) return std::nullopt;
    return static_cast<mode_t>(unixMode & 0777);
  }
  // With a umask of 022, this gives 0444.
  if (h.externalAttributes & kDosReadOnly) return static_cast<mode_t>(0444 & ~CurrentUmask());
  return std::nullopt;
}

}  // namespace engine
