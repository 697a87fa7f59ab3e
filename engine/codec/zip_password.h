#pragma once
#include <cstdint>
#include <string>

#include "engine/codec/zip_crypt.h"
#include "engine/core/components.h"

namespace engine {

// The header fields that an encryption header's check byte is compared with.
struct ZipCryptFields {
  uint16_t flags = 0;
  uint16_t dosTime = 0;
  uint32_t crc32 = 0;
};

// Looks for the password of one encrypted entry, in this order: the run's current password
// (checked against `current` fields), every entry of owner.Passwords, then up to three
// prompts through owner.OnGetPassword (both checked against `listed` fields). A prompted
// password that works goes to the top of Passwords. Warnings go to owner.OnError under
// owner.OutputPath: 26517 for each refused prompt, 25172 when there is no handler to ask,
// 26522 when the handler's answers all failed. True with `keys` ready to decrypt the entry.
bool FindZipPassword(TUnBase& owner, std::string& currentPassword, const uint8_t (&header)[12],
                     const ZipCryptFields& current, const ZipCryptFields& listed, ZipKeys& keys);

}  // namespace engine
