/*
 * Tries passwords for one encrypted entry until one gives the right check byte, leaving that
 * password in currentPassword and the keys ready.
 */
#include "engine/codec/zip_password.h"

namespace engine {

namespace {
constexpr int kPrompts = 3;

bool Check(const uint8_t (&header)[12], const ZipCryptFields& f, const std::string& password, ZipKeys& keys) {
  return CheckZipCryptHeader(header, sizeof header, f.flags, password, f.dosTime, f.crc32, keys);
}
}  // namespace

bool FindZipPassword(TUnBase& owner, std::string& currentPassword, const uint8_t (&header)[12],
                     const ZipCryptFields& current, const ZipCryptFields& listed, ZipKeys& keys) {
  if (Check(header, current, currentPassword, keys)) return true;
  // Every listed password is tried, however long the list.
  for (const std::string& p : owner.Passwords) {
    // The old password is wiped before being replaced, so after a failed list currentPassword
    // holds the last listed entry.
    WipeSecret(currentPassword);
    currentPassword = p;
    if (Check(header, listed, currentPassword, keys)) return true;
  }
  if (!owner.OnGetPassword) {
    owner.ReportArchiveWarning(owner.OutputPath, "0", msg::NoOnPassword);
    return false;
  }
  for (int i = 0; i < kPrompts; ++i) {
    std::string typed;
    bool tryAgain = true;
    owner.OnGetPassword(&owner, owner.OutputPath, typed, tryAgain);
    // The handler sets tryAgain to false to give up, and the failure warning then follows.
    if (!tryAgain) {
      WipeSecret(typed);
      break;
    }
    if (Check(header, listed, typed, keys)) {
      WipeSecret(currentPassword);
      currentPassword = typed;
      // A working prompted password goes to the front of Passwords, so it is tried first for later
      // entries.
      owner.Passwords.insert(owner.Passwords.begin(), typed);
      WipeSecret(typed);
      return true;
    }
    WipeSecret(typed);
    owner.ReportArchiveWarning(owner.OutputPath, "0", msg::InvalidPassword);
    WipeSecret(currentPassword);
  }
  owner.ReportArchiveWarning(owner.OutputPath, "0", msg::PasswordFailed);
  return false;
}

}  // namespace engine
