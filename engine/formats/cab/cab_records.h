#pragma once
#include <cstddef>
#include <cstdint>

namespace engine {

// CAB: the cabinet header (with optional reserve and the neighbours' names), the folder
// entries, then the file entries (16 bytes and a zero-terminated name). A cabinet of a set may
// name the next one.
constexpr uint32_t kCabSignature = 0x4643534D;  // "MSCF" as a little-endian word
constexpr size_t kCabHeaderSize = 36;
constexpr size_t kCabReserveSize = 4;
constexpr size_t kCabFolderSize = 8;
constexpr size_t kCabFileEntrySize = 16;
constexpr size_t kCabDataHeaderSize = 8;
constexpr size_t kCabMaxName = 256;

enum : uint16_t { kCabHasPrevious = 1, kCabHasNext = 2, kCabHasReserve = 4 };
// Folder indexes of files that span cabinets.
enum : uint16_t { kCabContinuedFromPrevious = 0xFFFD, kCabContinuedToNext = 0xFFFE, kCabContinuedBoth = 0xFFFF };

// True when the 4 bytes at c are the cabinet signature "MSCF".
bool IsCabSignature(const uint8_t* c);

// The cabinet header (kCabHeaderSize bytes).
struct CabHeader {
  uint32_t cabinetSize = 0;
  uint32_t firstFileAt = 0;  // from the cabinet's start
  uint8_t minorVersion = 0, majorVersion = 0;
  uint16_t folderCount = 0, fileCount = 0;
  uint16_t flags = 0;
};
CabHeader ParseCabHeader(const uint8_t* c);

// The optional reserve sizes (kCabReserveSize bytes), present with kCabHasReserve.
struct CabReserve {
  uint16_t header = 0;  // bytes of header reserve that follow these four
  uint8_t folder = 0;   // bytes after each folder entry
};
CabReserve ParseCabReserve(const uint8_t* r);

// A folder entry (kCabFolderSize bytes).
struct CabFolder {
  uint32_t firstDataAt = 0;  // from the cabinet's start
  uint16_t method = 0;
};
CabFolder ParseCabFolder(const uint8_t* f);

// A file entry's fixed part (kCabFileEntrySize bytes); the name follows it.
struct CabFileEntry {
  uint32_t size = 0;
  uint16_t folder = 0;
  uint32_t dosDateTime = 0;  // date in the high half, time in the low half
  uint16_t attributes = 0;
};
CabFileEntry ParseCabFileEntry(const uint8_t* h);

}  // namespace engine
