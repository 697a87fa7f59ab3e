#pragma once
// ZOO records: the archive header (first directory entry and its negation) and the directory
// entries that chain by stored positions. One reader for the walker and the extractor.
#include <cstdint>
#include <string>

#include "engine/core/byte_source.h"

namespace engine {

constexpr uint32_t kZooTag = 0xFDC4A7DC;
constexpr int64_t kZooOldArchiveHeader = 34;  // type 0; type 1 adds the comment fields
constexpr int64_t kZooArchiveHeader = 42;
constexpr int64_t kZooEntry = 58;             // type-2 entries up to the name lengths
constexpr int64_t kZooShortEntry = 51;        // type-1 entries, also the end entry of old archives
constexpr int64_t kZooVariablePart = 56;      // where a type-2 entry's variable part begins

struct ZooDirEntry {
  int64_t pos = 0;
  uint32_t tag = 0;
  uint8_t type = 0;
  uint8_t method = 0;
  uint32_t next = 0;      // 0 ends the chain
  uint32_t dataPos = 0;
  uint32_t dosDateTime = 0;  // DOS order: time in the low word, date in the high word
  uint16_t crc = 0;
  uint32_t original = 0, packed = 0;
  uint8_t versionMadeBy = 0, versionNeeded = 0;
  bool deleted = false;
  uint32_t commentPos = 0;
  uint16_t commentLength = 0;
  std::string shortName;  // the 13-byte name up to its first zero
  std::string longName, folder;  // type 2 only, when present

  bool TagValid() const { return tag == kZooTag; }
  // The name a reader shows: the long name when there is one, else the short name.
  const std::string& Name() const { return longName.empty() ? shortName : longName; }
};

// The first directory entry's position from the archive header at `base`; false when the header
// is cut short (`cut` set) or its position and negation do not add up to 0.
bool ReadZooArchiveHeader(ByteSource& src, int64_t base, uint32_t& start, bool& cut);

// Parses the fixed part of a directory entry (51 bytes) without the variable names.
void ParseZooEntry(const uint8_t* h, int64_t pos, ZooDirEntry& e);

// Reads the entry at pos with its long name and folder; false when it is cut short.
bool ReadZooEntry(ByteSource& src, int64_t pos, ZooDirEntry& e);

}  // namespace engine
