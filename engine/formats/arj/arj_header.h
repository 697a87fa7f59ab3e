#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/byte_source.h"

namespace engine {

// ARJ headers: id 0xEA60, a 16-bit basic header size (0 = end of archive), the basic header,
// its CRC-32, then extended headers (16-bit size, bytes, CRC-32) up to a size of 0. The first
// header of an archive (main header) has the same frame.
constexpr uint16_t kArjId = 0xEA60;
constexpr size_t kArjMaxBasicHeader = 2600;
// The basic header's fixed fields end with the host data at offset 28.
constexpr size_t kArjMinFirstHeaderSize = 30;

constexpr uint8_t kArjFlagGarbled = 0x01;
constexpr uint8_t kArjFlagVolume = 0x04;     // the entry goes on in the next volume
constexpr uint8_t kArjFlagExtFile = 0x08;    // the entry began in the previous volume
constexpr uint8_t kArjTypeBinary = 0, kArjTypeText = 1, kArjTypeFolder = 3;
constexpr uint8_t kArjHostUnix = 2, kArjHostNext = 8;

struct ArjHeader {
  uint8_t firstHeaderSize = 0;
  uint8_t archiverVersion = 0;
  uint8_t minVersion = 0;
  uint8_t hostOs = 0;
  uint8_t flags = 0;
  uint8_t method = 0;
  uint8_t fileType = 0;
  uint32_t timeStamp = 0;  // DOS time (low word) and date (high word); Unix seconds for Unix hosts
  uint32_t packedSize = 0;
  uint32_t unpackedSize = 0;
  uint32_t crc32 = 0;
  uint16_t accessMode = 0;
  // Where a continued part's bytes lie within the whole file (the 4 bytes after the fixed
  // fields, when the header has them).
  std::optional<uint32_t> filePosition;
  std::string name;     // zero-terminated in the header; cut at the header's end
  std::string comment;  // likewise

  bool Garbled() const { return flags & kArjFlagGarbled; }
  bool ContinuesInNextVolume() const { return flags & kArjFlagVolume; }
  bool ContinuesFromPreviousVolume() const { return flags & kArjFlagExtFile; }
  bool UnixTime() const { return hostOs == kArjHostUnix || hostOs == kArjHostNext; }
};

// Interprets a basic header of `size` bytes. False when its first header size does not lie
// between the fixed fields and the header's end. Name and comment never reach past the header.
bool ParseArjBasicHeader(const uint8_t* basic, size_t size, ArjHeader& out);

enum class ArjRead {
  Ok,
  End,          // the end-of-archive header (basic size 0)
  BadId,        // no 0xEA60 at the position
  BadSize,      // basic size above 2600 or fields that do not fit
  CrcMismatch,  // the basic header fails its CRC-32
  Truncated,    // the file ends inside the header or its extended headers
};

// Reads the header at pos; dataPos gets the position after its extended headers (the entry's
// data for a file header, the first file header for a main header).
ArjRead ReadArjHeader(ByteSource& src, int64_t pos, ArjHeader& out, int64_t& dataPos);

// Searches [from, limit) for a main header: the id, a size of at most 2600 and a matching
// CRC-32. Returns its position or -1.
int64_t FindArjMainHeader(ByteSource& src, int64_t from, int64_t limit);

}  // namespace engine
