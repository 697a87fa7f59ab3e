#pragma once
#include <stdexcept>
#include <string>

#include "engine/core/file_errors.h"  // EWriteError, EInOutError

namespace engine {

// The LHA writer reports every failure with one of these; each carries its English message.
#define PARCELON_COMP_LHA_ERROR(Name)                                   \
  class Name : public std::runtime_error {                              \
   public:                                                              \
    explicit Name(const std::string& message) : std::runtime_error(message) {} \
  };

PARCELON_COMP_LHA_ERROR(ECompLHAInsufficientDiskSpace)
PARCELON_COMP_LHA_ERROR(ECompLHACouldNotRenameFile)
PARCELON_COMP_LHA_ERROR(ECompLHAUnrecognizedCompressionMethod)
PARCELON_COMP_LHA_ERROR(ECompLHAInvalidHeaderLevel)
PARCELON_COMP_LHA_ERROR(ECompLHAInvalidHeader)
PARCELON_COMP_LHA_ERROR(ECompLHABadChecksum)
PARCELON_COMP_LHA_ERROR(ECompLHABadCRC)
PARCELON_COMP_LHA_ERROR(ECompLHAOperationAborted)
PARCELON_COMP_LHA_ERROR(EcompLHAEncrypted)
PARCELON_COMP_LHA_ERROR(ELZHBadDecodeTable)
PARCELON_COMP_LHA_ERROR(EUnableToCompress)
PARCELON_COMP_LHA_ERROR(ECompLHADuplicateName)

#undef PARCELON_COMP_LHA_ERROR

namespace lha_text {
inline const char* const kDiskFullCompressing = "Disk protected or full during compression";
inline const char* const kDiskFullCopying = "Disk full or write error during compression";
inline const char* const kNotEnoughSpace = "Not enough disk space to expand ";
inline const char* const kCancelled = "Operation cancelled";
inline const char* const kCannotCompress = "Could not compress data";
inline const char* const kBadDecodeTable = "Bad decode table in archive!";
inline const char* const kBadCrc = "Bad CRC during expansion -- data may be invalid";
// The password only scrambles the data (a reversible XOR), so these never speak of encryption.
inline const char* const kPasswordRequired = "File is encrypted -- password required";
inline const char* const kWrongPassword = "Invalid password -- cannot decrypt file";
inline const char* const kExtendedHeaderEnd = "Unexpected end of extended header section in archive";
inline const char* const kCannotAlterTCompress = "Cannot alter TCompress archives!";
// Two different files of one stored name in one run: extraction would keep only one of them.
inline const char* const kSameName = "Two or more files have the same filename";
}  // namespace lha_text

}  // namespace engine
